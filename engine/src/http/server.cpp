#include "http/server.h"

#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http/error.h"
#include "http/worker_pool.h"
#include "log/log.h"

namespace tavro::http {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
namespace beast = boost::beast;
namespace wire = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

class Session;

// Connections past the bound that are still given their 503; beyond these they are dropped.
constexpr std::size_t kMaxRefusing = 64;
// How long a closing connection may take to say goodbye (TLS close, the peer's last bytes).
constexpr auto kLinger = std::chrono::seconds(2);

bool isParseError(const beast::error_code& ec) {
    return ec.category() == wire::make_error_code(wire::error::bad_method).category() &&
           ec != wire::error::end_of_stream && ec != wire::error::partial_message;
}

}  // namespace

struct Server::State {
    State(std::size_t ioThreads, std::size_t workerCount) : workers(workerCount) {
        // One context per I/O thread, each connection on one of them: no strands, and no
        // contention on a shared reactor.
        for (std::size_t i = 0; i < ioThreads; ++i)
            connections.push_back(std::make_unique<asio::io_context>(1));
    }
    asio::io_context& nextContext() {
        return *connections[next.fetch_add(1, std::memory_order_relaxed) % connections.size()];
    }

    // Declared before the I/O context, whose destruction releases the last sessions.
    std::mutex sessionsMutex;
    std::unordered_map<Session*, std::weak_ptr<Session>> sessions;
    std::atomic<std::size_t> open{0};
    std::atomic<std::size_t> refusing{0};
    std::atomic<bool> stopping{false};
    std::atomic<std::size_t> closedSinceTrim{0};

    std::mutex stopMutex;
    std::condition_variable stopChanged;
    bool stopRequested = false;

    ssl::context tls{ssl::context::tls_server};
    WorkerPool workers;
    // Listeners run on `io`, connections on the others; the acceptors close before their context.
    asio::io_context io{1};
    std::vector<std::unique_ptr<asio::io_context>> connections;
    std::atomic<std::size_t> next{0};
    std::vector<std::unique_ptr<tcp::acceptor>> acceptors;
};

namespace {

// One connection: requests are read, answered and written one after the other, so pipelined
// requests are answered in order from the bytes left in the buffer.
class Session : public std::enable_shared_from_this<Session> {
  public:
    using State = Server::State;

    Session(State& state, const Dispatcher& dispatcher, const ServerSettings& settings,
            tcp::socket socket, bool refused)
        : state_(state),
          dispatcher_(dispatcher),
          settings_(settings),
          stream_(std::move(socket), state.tls),
          refused_(refused) {
        (refused_ ? state_.refusing : state_.open).fetch_add(1);
    }

    ~Session() {
        {
            std::lock_guard lock(state_.sessionsMutex);
            state_.sessions.erase(this);
        }
        (refused_ ? state_.refusing : state_.open).fetch_sub(1);
        state_.closedSinceTrim.fetch_add(1, std::memory_order_relaxed);
        { std::lock_guard lock(state_.stopMutex); }
        state_.stopChanged.notify_all();
    }

    void start() {
        {
            std::lock_guard lock(state_.sessionsMutex);
            state_.sessions.emplace(this, weak_from_this());
        }
        tcp().expires_after(settings_.headTimeout);
        stream_.async_handshake(ssl::stream_base::server,
                                [self = shared_from_this()](beast::error_code ec) {
                                    if (ec) return;
                                    if (self->refused_)
                                        self->refuse(503, texts::busy);
                                    else
                                        self->readHead();
                                });
    }

    // On stop: a connection waiting for its next request closes now; others after their answer.
    void closeIfIdle() {
        if (waitingHead_) tcp().cancel();
    }

    asio::any_io_executor executor() { return stream_.get_executor(); }

  private:
    beast::tcp_stream& tcp() { return beast::get_lowest_layer(stream_); }

    void readHead() {
        if (state_.stopping) return close();
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(settings_.maxHeader));
        // The route's limit applies once the head names the route (see onHead). Not `none`:
        // this Beast compares a length against it as an optional, and every length is above none.
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        deadline_ = Clock::now() + settings_.requestTimeout;
        tcp().expires_after(settings_.headTimeout);
        waitingHead_ = true;
        wire::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onHead(ec); });
    }

    void onHead(beast::error_code ec) {
        waitingHead_ = false;
        if (ec) {
            if (isParseError(ec)) refuse(400, texts::badRequest, false);
            return;
        }
        started_ = Clock::now();
        const auto& head = parser_->get();
        method_ = std::string(head.method_string());
        target_ = std::string(head.target());
        const auto limit = dispatcher_.bodyLimit(method_, target_);
        if (const auto length = parser_->content_length(); length && *length > limit)
            return refuse(413, texts::tooLarge);
        parser_->body_limit(limit);
        tcp().expires_at(deadline_);
        if (parser_->is_done()) return onBody({});
        if (beast::iequals(head[wire::field::expect], "100-continue")) {
            continue_ = {wire::status::continue_, head.version()};
            wire::async_write(stream_, continue_,
                              [self = shared_from_this()](beast::error_code e, std::size_t) {
                                  if (!e) self->readBody();
                              });
            return;
        }
        readBody();
    }

    void readBody() {
        wire::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onBody(ec); });
    }

    void onBody(beast::error_code ec) {
        if (ec == wire::error::body_limit) return refuse(413, texts::tooLarge);
        if (ec) {
            if (isParseError(ec)) refuse(400, texts::badRequest);
            return;
        }
        auto raw = parser_->release();
        parser_.reset();
        keepAlive_ = raw.keep_alive();
        auto message = std::make_shared<Message>();
        message->method = method_;
        message->target = target_;
        for (const auto& field : raw)
            message->headers.emplace_back(std::string(field.name_string()),
                                          std::string(field.value()));
        message->body = std::move(raw.body());
        tcp().expires_never();
        state_.workers.post([self = shared_from_this(), message] {
            auto out = self->dispatcher_.dispatch(*message);
            asio::post(self->executor(),
                       [self, out = std::move(out)]() mutable { self->answer(std::move(out)); });
        });
    }

    // Answers the request at hand (or the bytes that could not be one) and closes the connection.
    void refuse(int status, const char* text, bool haveHead = true) {
        keepAlive_ = false;
        Message head;
        if (haveHead && parser_) {
            for (const auto& field : parser_->get())
                head.headers.emplace_back(std::string(field.name_string()),
                                          std::string(field.value()));
        } else {
            method_ = "-";
            target_ = "-";
            started_ = Clock::now();
        }
        auto out = dispatcher_.refuse(head, status, text);
        if (status == 503) out.response.header("Retry-After", "1");
        answer(std::move(out));
    }

    void answer(Outcome out) {
        logQuery_ = out.route && !out.route->options.sensitive;
        auto& r = out.response;
        response_ = {};
        response_.version(11);
        response_.result(static_cast<unsigned>(r.status));
        for (auto& [name, value] : r.headers) response_.insert(name, value);
        response_.set(wire::field::content_type, r.contentType);
        response_.body() = std::move(r.body);
        response_.keep_alive(keepAlive_ && !state_.stopping);
        response_.prepare_payload();
        tcp().expires_after(settings_.writeTimeout);
        wire::async_write(stream_, response_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              self->onWritten(ec);
                          });
    }

    void onWritten(beast::error_code ec) {
        accessLog();
        if (ec) return;
        if (!response_.keep_alive()) return close();
        response_ = {};
        readHead();
    }

    void accessLog() const {
        if (!log::enabled(log::Level::info)) return;
        const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
        const auto shown = logQuery_ ? target_ : target_.substr(0, target_.find('?'));
        char elapsed[32];
        std::snprintf(elapsed, sizeof elapsed, "%.2fms", ms);
        log::info("http " + method_ + " " + shown + " " + std::to_string(response_.result_int()) +
                  " " + std::to_string(response_.body().size()) + "B " + elapsed);
    }

    // TLS close, then the peer's remaining bytes are read and dropped for a moment, so that
    // closing with unread data does not reset the connection before the answer is read.
    void close() {
        tcp().expires_after(kLinger);
        stream_.async_shutdown([self = shared_from_this()](beast::error_code) {
            beast::error_code ignored;
            self->tcp().socket().shutdown(tcp::socket::shutdown_send, ignored);
            self->drain(Clock::now() + kLinger);
        });
    }

    void drain(Clock::time_point until) {
        tcp().expires_at(until);
        tcp().async_read_some(asio::buffer(scratch_), [self = shared_from_this(), until](
                                                          beast::error_code ec, std::size_t) {
            if (!ec) self->drain(until);
        });
    }

    State& state_;
    const Dispatcher& dispatcher_;
    const ServerSettings& settings_;
    beast::ssl_stream<beast::tcp_stream> stream_;
    beast::flat_buffer buffer_;
    std::optional<wire::request_parser<wire::string_body>> parser_;
    wire::response<wire::empty_body> continue_;
    wire::response<wire::string_body> response_;
    std::array<char, 4096> scratch_{};
    bool refused_;
    bool waitingHead_ = false;
    bool keepAlive_ = false;
    bool logQuery_ = false;
    Clock::time_point deadline_;
    Clock::time_point started_;
    std::string method_;
    std::string target_;
};

// Runs a connections' context; like the workers, it looks for more work for a moment before it
// sleeps in the reactor, so that an answer handed back by a worker needs no wake-up.
void runConnections(asio::io_context& context) {
    constexpr auto kLookAround = std::chrono::microseconds(50);
    auto lastWork = Clock::now();
    while (!context.stopped()) {
        if (context.poll() > 0) {
            lastWork = Clock::now();
        } else if (Clock::now() - lastWork < kLookAround) {
            std::this_thread::yield();
        } else {
            context.run_one();
            lastWork = Clock::now();
        }
    }
}

// What closed connections freed goes back to the system now and then: after a burst of
// connections the heap would otherwise keep their buffers for good.
constexpr auto kTrimEvery = std::chrono::seconds(10);

void trimNowAndThen(Server::State& state, std::shared_ptr<asio::steady_timer> timer) {
    timer->expires_after(kTrimEvery);
    timer->async_wait([&state, timer](beast::error_code ec) {
        if (ec) return;
        if (state.closedSinceTrim.exchange(0) > 0) malloc_trim(0);
        trimNowAndThen(state, timer);
    });
}

void accept(Server::State& state, tcp::acceptor& acceptor, const Dispatcher& dispatcher,
            const ServerSettings& settings) {
    acceptor.async_accept(state.nextContext(), [&](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors, most likely: wait a moment rather than spin.
            log::warn("accept failed: " + ec.message());
            auto timer =
                std::make_shared<asio::steady_timer>(state.io, std::chrono::milliseconds(50));
            timer->async_wait(
                [&, timer](beast::error_code) { accept(state, acceptor, dispatcher, settings); });
            return;
        }
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        const bool refused = state.open.load() >= settings.maxConnections;
        if (refused && state.refusing.load() >= kMaxRefusing) {
            socket.close(ignored);
        } else {
            std::make_shared<Session>(state, dispatcher, settings, std::move(socket), refused)
                ->start();
        }
        accept(state, acceptor, dispatcher, settings);
    });
}

}  // namespace

Server::Server(Dispatcher& dispatcher, ServerSettings settings)
    : dispatcher_(dispatcher),
      settings_(std::move(settings)),
      state_(std::make_unique<State>(
          settings_.ioThreads
              ? settings_.ioThreads
              : std::clamp<std::size_t>(std::thread::hardware_concurrency() / 4, 2, 4),
          std::max<std::size_t>(1, settings_.workers))) {}

Server::~Server() { stop(); }

bool Server::bind() {
    // Each connection takes a descriptor: raise the soft limit as far as allowed, and serve no
    // more connections than it leaves room for (the store, logs and refusals need some too).
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        if (files.rlim_cur < files.rlim_max) {
            files.rlim_cur = files.rlim_max;
            ::setrlimit(RLIMIT_NOFILE, &files);
            ::getrlimit(RLIMIT_NOFILE, &files);
        }
        constexpr rlim_t kReserved = 128 + kMaxRefusing;
        const rlim_t room = files.rlim_cur > 2 * kReserved ? files.rlim_cur - kReserved : kReserved;
        if (files.rlim_cur != RLIM_INFINITY && settings_.maxConnections > room)
            settings_.maxConnections = static_cast<std::size_t>(room);
    }
    try {
        state_->tls.set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                                ssl::context::no_tlsv1_1);
        state_->tls.use_certificate_chain_file(settings_.certFile);
        state_->tls.use_private_key_file(settings_.keyFile, ssl::context::pem);
    } catch (const std::exception&) {
        log::error("the TLS certificate or key cannot be loaded");
        return false;
    }
    const struct {
        const char* host;
        bool required;
    } listeners[] = {{"127.0.0.1", true}, {"::1", false}};
    for (const auto& l : listeners) {
        const int wanted = port_ ? port_ : settings_.port;
        const tcp::endpoint endpoint(asio::ip::make_address(l.host),
                                     static_cast<unsigned short>(wanted));
        auto acceptor = std::make_unique<tcp::acceptor>(state_->io);
        beast::error_code ec;
        acceptor->open(endpoint.protocol(), ec);
        // Only SO_REUSEADDR (quick restarts): SO_REUSEPORT would let a second engine share the
        // port silently.
        if (!ec) acceptor->set_option(tcp::acceptor::reuse_address(true), ec);
        if (!ec && endpoint.address().is_v6()) acceptor->set_option(asio::ip::v6_only(true), ec);
        if (!ec) acceptor->bind(endpoint, ec);
        if (!ec) acceptor->listen(settings_.backlog, ec);
        if (ec) {
            if (l.required) {
                log::error(std::string("cannot listen on ") + l.host + ":" +
                           std::to_string(wanted) + " (" + ec.message() + ")");
                return false;
            }
            log::warn(std::string("not listening on ") + l.host + " (unavailable)");
            continue;
        }
        port_ = acceptor->local_endpoint().port();
        state_->acceptors.push_back(std::move(acceptor));
    }
    dispatcher_.setPort(port_);
    return true;
}

void Server::run() {
    auto& state = *state_;
    if (state.acceptors.empty()) return;
    // Bodies of several megabytes are given back to the system once answered, rather than kept
    // in the heap by glibc's adaptive threshold.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    for (auto& acceptor : state.acceptors) accept(state, *acceptor, dispatcher_, settings_);
    trimNowAndThen(state, std::make_shared<asio::steady_timer>(state.io));
    using Guard = asio::executor_work_guard<asio::io_context::executor_type>;
    std::vector<Guard> guards;
    std::vector<std::thread> threads;
    guards.push_back(asio::make_work_guard(state.io));
    threads.emplace_back([&state] { state.io.run(); });
    for (auto& context : state.connections) {
        guards.push_back(asio::make_work_guard(*context));
        threads.emplace_back([&c = *context] { runConnections(c); });
    }

    std::unique_lock lock(state.stopMutex);
    state.stopChanged.wait(lock, [&] { return state.stopRequested; });
    lock.unlock();

    state.stopping = true;
    asio::post(state.io, [&state] {
        for (auto& acceptor : state.acceptors) {
            beast::error_code ignored;
            acceptor->close(ignored);
        }
    });
    // Taken under the lock, released outside it: the last owner of a session ends it, and its
    // end takes that lock.
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard sessions(state.sessionsMutex);
        for (auto& [raw, weak] : state.sessions)
            if (auto session = weak.lock()) live.push_back(std::move(session));
    }
    for (auto& session : live)
        asio::post(session->executor(), [session] { session->closeIfIdle(); });
    live.clear();
    lock.lock();
    state.stopChanged.wait_for(lock, settings_.drainTimeout, [&] {
        return state.open.load() == 0 && state.refusing.load() == 0;
    });
    lock.unlock();

    guards.clear();
    state.io.stop();
    for (auto& context : state.connections) context->stop();
    for (auto& t : threads) t.join();
    state.workers.join();
}

void Server::stop() {
    {
        std::lock_guard lock(state_->stopMutex);
        state_->stopRequested = true;
    }
    state_->stopChanged.notify_all();
}

}  // namespace tavro::http

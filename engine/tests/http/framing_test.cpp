// The HTTPS server under hostile framing, slow clients and too many connections, over raw TLS:
// exact answers, in order, and whether the connection closes.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "http/dispatcher.h"
#include "http/router.h"
#include "http/server.h"
#include "support/temp_dir.h"
#include "tls/certificate.h"

using namespace std::chrono_literals;
using tavro::http::Access;
using tavro::http::Request;
using tavro::http::Response;

namespace {

// A blocking TLS client that sends bytes as given and reads what comes back.
class RawTls {
  public:
    // A failed TCP connect returns early with ssl_ and ctx_ still null, so connected() has to be
    // asked before sending. The certificate is not verified, since a new client context does not
    // ask for it.
    explicit RawTls(int port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        ctx_ = SSL_CTX_new(TLS_client_method());
        ssl_ = SSL_new(ctx_);
        SSL_set_fd(ssl_, fd_);
        SSL_set_tlsext_host_name(ssl_, "localhost");
        connected_ = SSL_connect(ssl_) == 1;
    }
    // No SSL_shutdown is sent, so the server sees the connection end as if the client had dropped
    // it. The socket is closed by hand because SSL_set_fd leaves its ownership with the caller.
    ~RawTls() {
        if (ssl_) SSL_free(ssl_);
        if (ctx_) SSL_CTX_free(ctx_);
        ::close(fd_);
    }
    bool connected() const { return connected_; }

    // One call is enough even for many pipelined requests: on a blocking socket SSL_write returns
    // once everything is written, unless partial writes are enabled.
    bool send(const std::string& bytes) {
        return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) ==
               static_cast<int>(bytes.size());
    }

    struct Read {
        std::string bytes;
        bool closed = false;
    };
    // Everything that arrives until the server closes or is quiet for `quiet`.
    Read read(std::chrono::milliseconds quiet = 300ms) {
        const timeval tv{0, static_cast<suseconds_t>(quiet.count() * 1000)};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        Read r;
        char buf[16384];
        // Answers may come in several pieces. Each piece starts the wait for quiet afresh, so that
        // time does not limit the whole read.
        for (;;) {
            const int n = SSL_read(ssl_, buf, sizeof buf);
            if (n > 0) {
                r.bytes.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            // Must come straight after SSL_read: the thread's error queue and errno, which decide
            // the outcome here, could be changed by another call in between.
            const int err = SSL_get_error(ssl_, n);
            // A quiet socket times out (would block); anything else means the server is gone.
            r.closed = !(err == SSL_ERROR_WANT_READ ||
                         (err == SSL_ERROR_SYSCALL && (errno == EAGAIN || errno == EWOULDBLOCK)));
            // Errors left in the queue belong to the thread, not the connection, and would spoil
            // the next SSL_get_error, even one for another client of the same test.
            ERR_clear_error();
            return r;
        }
    }

  private:
    int fd_ = -1;
    SSL_CTX* ctx_ = nullptr;
    SSL* ssl_ = nullptr;
    bool connected_ = false;
};

// Finds status lines wherever they stand in the text, so two answers starting HTTP/1.1 200 OK and
// HTTP/1.1 201 Created give {200, 201}. An empty list means no answer came.
std::vector<int> statuses(const std::string& bytes) {
    static const std::regex line(R"(HTTP/1\.1 (\d{3}) )");
    std::vector<int> out;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), line);
         it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi((*it)[1]));
    return out;
}

// extra must be whole header lines, each with its own CRLF, since it goes in as it stands. The
// length is taken from the body, so {} is announced as 2; cases with a false length write their
// request by hand.
std::string post(const std::string& path, const std::string& body, const std::string& extra = "") {
    return "POST " + path + " HTTP/1.1\r\nHost: localhost\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

const std::string kHealth = "GET /api/health HTTP/1.1\r\nHost: localhost\r\n\r\n";

// The file goes in unchanged, and the boundary and header lines around it count towards the body:
// a file of 1024 bytes therefore makes a body above the limit of 1024.
std::string multipart(const std::string& file) {
    return "--b0undary\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
           "--b0undary\r\nContent-Disposition: form-data; name=\"\"; filename=\"a.png\"\r\n"
           "Content-Type: image/png\r\n\r\n" +
           file + "\r\n--b0undary--\r\n";
}
const std::string kMultipartType = "Content-Type: multipart/form-data; boundary=b0undary\r\n";

// A real server (the engine's dispatcher and TLS) over a small router: a route that creates
// something and counts it, and an upload route, both limited to 1 KiB.
class Framing : public ::testing::Test {
  protected:
    // Inclusive: a body of exactly 1024 bytes is expected to pass.
    static constexpr std::size_t kLimit = 1024;
    // Above the 17 connections of the slow heads test, 16 slow and one fresh, so that test stays
    // clear of the bound.
    static constexpr std::size_t kMaxConnections = 24;

    // Builds from the inside out: routes, dispatcher, server, then the thread. bind() comes before
    // the thread so that port() can be used as soon as SetUp returns.
    void SetUp() override {
        // The raw client writes to connections the server has closed: an error, not a signal.
        ::signal(SIGPIPE, SIG_IGN);
        router_.get("/api/health", {.access = Access::open}, [](const Request&) {
            return Response::json({{"status", "ok"}});
        });
        // Ignores the body, so whatever the framing lets through gives 201. created_ rises once
        // per run of the handler, which reveals a hidden request that was carried out.
        router_.post("/api/items", {.access = Access::open, .maxBody = kLimit},
                     [this](const Request&) {
                         return Response::json({{"created", ++created_}}, 201);
                     });
        // Echoes what was read from the form; a missing file or field falls back to a default
        // instead of failing.
        router_.post(
            "/api/upload", {.access = Access::open, .maxBody = kLimit}, [](const Request& req) {
                return Response::json({{"file", req.uploadedFile().value_or("")},
                                       {"cache", req.formField("cacheControl").value_or("")}});
            });
        dispatcher_ = std::make_unique<tavro::http::Dispatcher>(router_, 0);
        const auto tls = tavro::tls::ensureCertificate(dir_.path());
        tavro::http::ServerSettings s;
        s.certFile = tls.cert.string();
        s.keyFile = tls.key.string();
        s.port = 0;
        s.headTimeout = headTimeout_;
        s.requestTimeout = 1500ms;
        s.maxConnections = kMaxConnections;
        server_ = std::make_unique<tavro::http::Server>(*dispatcher_, s);
        ASSERT_TRUE(server_->bind());
        thread_ = std::thread([this] { server_->run(); });
    }
    // stop() makes run() return, and only then can join() finish. After that no handler uses the
    // fixture through its captured this.
    void TearDown() override {
        server_->stop();
        thread_.join();
    }

    int port() const { return server_->port(); }

    // Longer than the 300ms of quiet that read() waits for by default, so a connection meant to
    // stay open is judged before this deadline.
    std::chrono::milliseconds headTimeout_ = 600ms;

    // Members are destroyed in reverse order: the server goes before the dispatcher it was given,
    // and the dispatcher before the router.
    TempDir dir_;
    tavro::http::Router router_;
    std::unique_ptr<tavro::http::Dispatcher> dispatcher_;
    std::unique_ptr<tavro::http::Server> server_;
    std::thread thread_;
    std::atomic<int> created_{0};
};

// Each case sends all its bytes at once on a fresh connection. A server that left a body unread
// would take hidden for the next request, giving one status too many and one item created, so both
// checks catch it.
TEST_F(Framing, AnswersEachRequestExactlyOnceAndClosesWhereItMust) {
    const std::string hidden = post("/api/items", "{}");
    // Chunk sizes are hexadecimal: 400 is 1024 bytes, which just fills the limit, and 10 is 16
    // more, so only the second chunk takes the body over, to 1040.
    const std::string chunkedOver =
        "POST /api/items HTTP/1.1\r\nHost: localhost\r\n"
        "Transfer-Encoding: chunked\r\n\r\n" +
        std::string("400\r\n") + std::string(1024, 'x') + "\r\n" + "10\r\n" + std::string(16, 'x') +
        "\r\n0\r\n\r\n";
    const std::string chunkedWithin =
        "POST /api/items HTTP/1.1\r\nHost: localhost\r\n"
        "Transfer-Encoding: chunked\r\n\r\n"
        "2\r\n{}\r\n0\r\n\r\n";
    // A 400 need not close the connection: the malformed multipart body has a correct length, so
    // the start of the next request is still known. Bad lengths or a body refused for its size
    // leave no such certain point, and those cases expect a close.
    const struct {
        const char* name;
        std::string send;
        std::vector<int> statuses;
        bool closes;
        int created;
    } cases[] = {
        {"GET with a body hiding a request",
         "GET /api/health HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
             std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
         {200},
         false,
         0},
        {"HEAD with a body hiding a request",
         "HEAD /api/health HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
             std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
         {200},
         false,
         0},
        {"OPTIONS with a body hiding a request",
         "OPTIONS /api/items HTTP/1.1\r\nHost: localhost\r\nContent-Length: " +
             std::to_string(hidden.size()) + "\r\n\r\n" + hidden,
         {204},
         false,
         0},
        {"GET with a chunked body hiding a request",
         "GET /api/health HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n" +
             [&] {
                 // hidden is 66 bytes long, so its chunk size line reads 42.
                 char size[16];
                 std::snprintf(size, sizeof size, "%zx", hidden.size());
                 return std::string(size) + "\r\n" + hidden + "\r\n0\r\n\r\n";
             }(),
         {200},
         false,
         0},
        {"garbage request line, then header lines",
         "HELLO THERE\r\nX-A: 1\r\nX-B: 2\r\n\r\n" + kHealth,
         {400},
         true,
         0},
        {"malformed header line",
         "GET /api/health HTTP/1.1\r\nno colon here\r\n\r\n" + kHealth,
         {400},
         true,
         0},
        {"pipelined requests",
         kHealth + hidden + kHealth + hidden + kHealth,
         {200, 201, 200, 201, 200},
         false,
         2},
        {"pipelined, the last asking to close",
         kHealth + "GET /api/health HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n" +
             hidden,
         {200, 200},
         true,
         0},
        {"Content-Length over the route's limit, body never sent",
         "POST /api/items HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000\r\n\r\n",
         {413},
         true,
         0},
        {"Content-Length within the limit",
         post("/api/items", std::string(kLimit, ' ')),
         {201},
         false,
         1},
        {"chunked body over the limit", chunkedOver, {413}, true, 0},
        {"chunked body within the limit", chunkedWithin, {201}, false, 1},
        {"multipart over the limit",
         post("/api/upload", multipart(std::string(kLimit, 'p')), kMultipartType),
         {413},
         true,
         0},
        {"malformed multipart",
         post("/api/upload", "--b0undary\r\nnothing", kMultipartType),
         {400},
         false,
         0},
        {"negative Content-Length",
         "POST /api/items HTTP/1.1\r\nHost: localhost\r\nContent-Length: -5\r\n\r\n{}",
         {400},
         true,
         0},
        {"two different Content-Lengths",
         "POST /api/items HTTP/1.1\r\nHost: localhost\r\nContent-Length: 2\r\nContent-Length: "
         "40\r\n\r\n{}",
         {400},
         true,
         0},
        {"Content-Length beside chunked",
         "POST /api/items HTTP/1.1\r\nHost: localhost\r\nContent-Length: 4\r\nTransfer-Encoding: "
         "chunked\r\n\r\n0\r\n\r\n" +
             hidden,
         {400},
         true,
         0},
    };
    for (const auto& c : cases) {
        // The counter belongs to the fixture and would otherwise carry over from case to case.
        created_ = 0;
        RawTls client(port());
        ASSERT_TRUE(client.connected()) << c.name;
        ASSERT_TRUE(client.send(c.send)) << c.name;
        const auto r = client.read();
        // Compares the whole list, so an extra answer fails as surely as a missing one or a wrong
        // order.
        EXPECT_EQ(statuses(r.bytes), c.statuses) << c.name << "\n" << r.bytes;
        EXPECT_EQ(r.closed, c.closes) << c.name;
        EXPECT_EQ(created_.load(), c.created) << c.name;
        if (!c.statuses.empty() && c.statuses.front() >= 400) {
            EXPECT_NE(r.bytes.find("{\"error\":"), std::string::npos) << c.name;
        }
    }
}

TEST_F(Framing, ReadsMultipartPartsWithinTheLimit) {
    RawTls client(port());
    ASSERT_TRUE(client.connected());
    client.send(post("/api/upload", multipart("PNGDATA"), kMultipartType));
    const auto r = client.read();
    EXPECT_EQ(statuses(r.bytes), std::vector<int>{200}) << r.bytes;
    // The keys are expected in alphabetical order, not in the order the route names them.
    EXPECT_NE(r.bytes.find(R"({"cache":"3600","file":"PNGDATA"})"), std::string::npos) << r.bytes;
}

// The 16 heads stop inside a header name and never reach their blank line, so each holds a
// connection without ever becoming a request.
TEST_F(Framing, SlowHeadsAreClosedAtTheirDeadlineWithoutDelayingOthers) {
    std::vector<std::unique_ptr<RawTls>> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(std::make_unique<RawTls>(port()));
        ASSERT_TRUE(slow.back()->connected());
        slow.back()->send("GET /api/health HTTP/1.1\r\nHo");
    }
    // One more byte now and then keeps no connection alive past its deadline.
    for (auto& s : slow) s->send("s");
    const auto start = std::chrono::steady_clock::now();
    RawTls fresh(port());
    ASSERT_TRUE(fresh.connected());
    fresh.send(kHealth);
    const auto answered = fresh.read(100ms);
    EXPECT_EQ(statuses(answered.bytes), std::vector<int>{200});
    // 100ms of the 400 go to the quiet wait of read() itself, which leaves 300 for the handshake
    // and the answer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
    for (auto& s : slow) {
        // The result is not checked: the server may have closed this connection already.
        s->send("s");
        const auto r = s->read(1500ms);
        EXPECT_TRUE(r.closed);
        EXPECT_TRUE(statuses(r.bytes).empty()) << r.bytes;
    }
}

// Held connections stay open for the whole test.
class FramingBound : public Framing {
  protected:
    // The constructor runs before SetUp copies the timeout into the server settings; set later it
    // would have no effect.
    FramingBound() { headTimeout_ = 10s; }
};

TEST_F(FramingBound, RefusesConnectionsBeyondTheBoundWithA503) {
    std::vector<std::unique_ptr<RawTls>> held;
    for (std::size_t i = 0; i < kMaxConnections; ++i) {
        held.push_back(std::make_unique<RawTls>(port()));
        ASSERT_TRUE(held.back()->connected());
    }
    // The handshake still succeeds and the 503 arrives though no request was sent, so the client
    // gets a readable refusal instead of a failed connection.
    RawTls extra(port());
    ASSERT_TRUE(extra.connected());
    const auto r = extra.read();
    EXPECT_EQ(statuses(r.bytes), std::vector<int>{503}) << r.bytes;
    EXPECT_NE(r.bytes.find("trop de connexions"), std::string::npos) << r.bytes;
    EXPECT_TRUE(r.closed);

    // The held ones are still served, and a freed place is given to the next one.
    held.front()->send(kHealth);
    EXPECT_EQ(statuses(held.front()->read().bytes), std::vector<int>{200});
    // Destroying the client closes its socket, which frees one of the 24 places.
    held.pop_back();
    std::vector<int> got;
    // The server may notice the closed socket a little later, so a refusal is retried, up to 20
    // attempts in all. next lives inside the loop, so a refused attempt is gone before the
    // following one.
    for (int attempt = 0; attempt < 20 && got != std::vector<int>{200}; ++attempt) {
        std::this_thread::sleep_for(20ms);
        RawTls next(port());
        next.send(kHealth);
        got = statuses(next.read().bytes);
    }
    EXPECT_EQ(got, std::vector<int>{200});
}

TEST_F(Framing, StopsPromptlyClosingIdleConnections) {
    RawTls idle(port());
    ASSERT_TRUE(idle.connected());
    idle.send(kHealth);
    EXPECT_EQ(statuses(idle.read(100ms).bytes), std::vector<int>{200});
    const auto start = std::chrono::steady_clock::now();
    // TearDown calls stop() again, so the server has to accept a second call.
    server_->stop();
    thread_.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_TRUE(idle.read(200ms).closed);
    // A thread that has been joined cannot be joined again: join() would throw.
    thread_ = std::thread([] {});  // TearDown joins it
}

}  // namespace

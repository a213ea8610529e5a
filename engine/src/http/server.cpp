#include "http/server.h"

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "log/log.h"

namespace tavro::http {

namespace {

// The access log line is written after the answer; these carry what it needs from dispatch.
thread_local std::chrono::steady_clock::time_point requestStart;
thread_local bool logQuery = false;

void accessLog(const httplib::Request& req, const httplib::Response& res) {
  if (!log::enabled(log::Level::info)) return;
  const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - requestStart).count();
  const auto& target = req.target.empty() ? req.path : req.target;
  const auto shown = logQuery ? target : target.substr(0, target.find('?'));
  char elapsed[32];
  std::snprintf(elapsed, sizeof elapsed, "%.2fms", ms);
  log::info("http " + req.method + " " + shown + " " + std::to_string(res.status) + " " +
            std::to_string(res.body.size()) + "B " + elapsed);
  logQuery = false;
}

}  // namespace

Server::Server(Dispatcher& dispatcher, ServerSettings settings)
    : dispatcher_(dispatcher), settings_(std::move(settings)) {}

Server::~Server() { stop(); }

void Server::configure(httplib::SSLServer& s) {
  const auto workers = settings_.workers;
  s.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
  s.set_read_timeout(settings_.readTimeout);
  s.set_write_timeout(settings_.writeTimeout);
  s.set_keep_alive_timeout(settings_.keepAliveTimeout.count());
  s.set_keep_alive_max_count(settings_.keepAliveMaxCount);
  s.set_payload_max_length(settings_.maxPayload);
  // The library's default also sets SO_REUSEPORT, which would let a second engine share the port
  // silently; only SO_REUSEADDR (quick restarts) is wanted. Without TCP_NODELAY a small answer
  // written as headers then body waits on the client's delayed acknowledgement (~40 ms).
  s.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  });
  s.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestStart = std::chrono::steady_clock::now();
    logQuery = false;
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const httplib::Server::Handler handle = [this](const httplib::Request& req, httplib::Response& res) {
    auto out = dispatcher_.dispatch(req);
    logQuery = out.route && !out.route->options.sensitive;
    res.status = out.response.status;
    for (auto& [k, v] : out.response.headers) res.set_header(k, v);
    res.set_content(std::move(out.response.body), out.response.contentType);
  };
  s.Get(".*", handle);
  s.Post(".*", handle);
  s.Put(".*", handle);
  s.Patch(".*", handle);
  s.Delete(".*", handle);
  s.Options(".*", handle);
  // Answers httplib makes itself (malformed request line, body over the limit, unknown method).
  s.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    const char* text = res.status == 413   ? texts::tooLarge
                       : res.status == 404 ? texts::notFound
                       : res.status == 405 ? texts::methodNotAllowed
                       : res.status == 408 ? texts::timeout
                       : res.status >= 500 ? texts::internal
                                           : texts::badRequest;
    res.set_content(errorBody(text).dump(), "application/json; charset=utf-8");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Cache-Control", "no-store");
    return httplib::Server::HandlerResponse::Handled;
  }));
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    res.status = 500;
    res.set_content(errorBody(texts::internal).dump(), "application/json; charset=utf-8");
  });
  s.set_logger(accessLog);
}

bool Server::bind() {
  const struct {
    const char* host;
    bool required;
  } listeners[] = {{"127.0.0.1", true}, {"::1", false}};
  for (const auto& l : listeners) {
    auto s = std::make_unique<httplib::SSLServer>(settings_.certFile.c_str(), settings_.keyFile.c_str());
    if (!s->is_valid()) {
      log::error("the TLS certificate or key cannot be loaded");
      return false;
    }
    configure(*s);
    const int wanted = port_ ? port_ : settings_.port;
    if (wanted == 0) {
      const int got = s->bind_to_any_port(l.host);
      if (got <= 0) {
        if (l.required) return false;
        continue;
      }
      port_ = got;
    } else if (!s->bind_to_port(l.host, wanted)) {
      if (l.required) {
        log::error(std::string("cannot listen on ") + l.host + ":" + std::to_string(wanted));
        return false;
      }
      log::warn(std::string("not listening on ") + l.host + " (unavailable)");
      continue;
    } else {
      port_ = wanted;
    }
    servers_.push_back(std::move(s));
  }
  dispatcher_.setPort(port_);
  return true;
}

void Server::run() {
  std::vector<std::thread> extra;
  for (std::size_t i = 1; i < servers_.size(); ++i)
    extra.emplace_back([s = servers_[i].get()] { s->listen_after_bind(); });
  if (!servers_.empty()) servers_[0]->listen_after_bind();
  for (auto& t : extra) t.join();
}

void Server::stop() {
  for (auto& s : servers_) s->stop();
}

}  // namespace tavro::http

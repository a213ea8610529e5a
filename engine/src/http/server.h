#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/dispatcher.h"

namespace httplib {
class SSLServer;
}

namespace tavro::http {

struct ServerSettings {
  std::string certFile;
  std::string keyFile;
  int port = 8443;
  // Each keep-alive connection holds a worker while it lives, so the pool is sized for many
  // polling clients rather than for the core count.
  std::size_t workers = 128;
  std::chrono::seconds readTimeout{10};
  std::chrono::seconds writeTimeout{10};
  std::chrono::seconds keepAliveTimeout{5};
  std::size_t keepAliveMaxCount = 1000;
  // Bodies beyond this are refused while being read; routes set tighter limits.
  std::size_t maxPayload = 32 * 1024 * 1024;
};

// HTTPS on loopback only (port 0: any free port, then told to the dispatcher): 127.0.0.1 and, when the system has it, ::1.
class Server {
 public:
  Server(Dispatcher& dispatcher, ServerSettings settings);
  ~Server();

  // Binds both listeners; false (with a logged reason) when 127.0.0.1 cannot be bound or the
  // certificate cannot be loaded.
  bool bind();
  // Serves until stop(); returns at once if not bound.
  void run();
  void stop();
  int port() const { return port_; }

 private:
  void configure(httplib::SSLServer& s);

  Dispatcher& dispatcher_;
  ServerSettings settings_;
  std::vector<std::unique_ptr<httplib::SSLServer>> servers_;
  int port_ = 0;
};

}  // namespace tavro::http

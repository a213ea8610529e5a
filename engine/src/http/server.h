#pragma once
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "http/dispatcher.h"

namespace tavro::http {

struct ServerSettings {
    std::string certFile;
    std::string keyFile;
    int port = 8443;
    // Threads doing TLS and HTTP framing; handlers never run on them. 0: a quarter of the cores,
    // two to four.
    std::size_t ioThreads = 0;
    // Threads running handlers, which may block (SQLite, password hashes).
    std::size_t workers = 16;
    // From the moment a connection waits for a request (after the previous answer, or the TLS
    // handshake) until its head is complete; an idle keep-alive connection closes then too.
    std::chrono::milliseconds headTimeout{10'000};
    // From the same moment until the body is read.
    std::chrono::milliseconds requestTimeout{30'000};
    std::chrono::milliseconds writeTimeout{30'000};
    std::size_t maxHeader = 16 * 1024;
    // Open connections served; beyond, a connection gets one 503 and is closed.
    std::size_t maxConnections = 4096;
    int backlog = 1024;
    // On stop: how long answers in progress may take before the connections are cut.
    std::chrono::milliseconds drainTimeout{5'000};
};

// HTTPS on loopback only (port 0: any free port, then told to the dispatcher): 127.0.0.1 and, when
// the system has it, ::1. Each request is framed strictly (its body read within the route's limit,
// or the connection closed), handed to the dispatcher on a worker, and answered in order.
class Server {
  public:
    Server(Dispatcher& dispatcher, ServerSettings settings);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds both listeners; false (with a logged reason) when 127.0.0.1 cannot be bound or the
    // certificate cannot be loaded.
    bool bind();
    // Serves until stop(); returns at once if not bound.
    void run();
    // Stops accepting, lets answers in progress finish (closing their connections), and makes
    // run() return. Safe from any thread, before or during run().
    void stop();
    int port() const { return port_; }

    // Sockets, threads and connections (server.cpp).
    struct State;

  private:
    Dispatcher& dispatcher_;
    ServerSettings settings_;
    std::unique_ptr<State> state_;
    int port_ = 0;
};

}  // namespace tavro::http

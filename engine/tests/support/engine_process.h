/*
 * Runs the engine binary as a child process, either to its end with its output collected, or as a
 * server that lives as long as the object. Both ways go through `spawn`. The server form picks a
 * port, starts the child, then polls the health route over TLS with the certificate found in the
 * data folder.
 */
#pragma once
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

// The real engine binary, started as a child process.
class EngineProcess {
  public:
    // The zeroed address asks for port 0, so the kernel picks an unused port and `getsockname`
    // reads it back. The socket is closed so that the engine can bind the number itself.
    static int freePort() {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(s);
        return ntohs(a.sin_port);
    }

    // Runs the binary with `args` and waits for it to end; its exit code and standard error.
    struct Result {
        // -1 when the pipes could not be made or a signal ended the child; 127 when the binary
        // could not be executed.
        int code;
        std::string out;
        std::string err;
    };
    static Result run(const std::vector<std::string>& args) {
        int out[2], err[2];
        if (::pipe(out) != 0 || ::pipe(err) != 0) return {-1, "", ""};
        const pid_t pid = spawn(args, out[1], err[1]);
        ::close(out[1]);
        ::close(err[1]);
        // `drain` returns once no write end is open, which is why the parent closed its own copies
        // just above.
        Result r{-1, drain(out[0]), drain(err[0])};
        int status = 0;
        ::waitpid(pid, &status, 0);
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return r;
    }

    // Starts `serve` on a free port and waits until /api/health answers.
    // With `logFile`, standard error goes there and the log level is info.
    EngineProcess(const std::filesystem::path& dataDir, std::vector<std::string> extra = {},
                  const std::filesystem::path& logFile = {})
        : dataDir_(dataDir), port_(freePort()) {
        std::vector<std::string> args = {"--data-dir",  dataDir.string(),
                                         "--port",      std::to_string(port_),
                                         "--log-level", logFile.empty() ? "warn" : "info"};
        args.insert(args.end(), extra.begin(), extra.end());
        // -1 leaves the child on the parent's standard error. With a file, O_CLOEXEC drops the
        // original descriptor at exec, while the copy made by `dup2` stays open.
        const int err = logFile.empty() ? -1
                                        : ::open(logFile.c_str(),
                                                 O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = spawn(args, -1, err);
        if (err >= 0) ::close(err);
        // Sleeps at most 200 × 25 ms = 5 s, plus the time of the probes. Running out raises
        // nothing: the test notices at its first request.
        for (int i = 0; i < 200 && !ready(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~EngineProcess() { stop(SIGTERM); }

    // Can be called more than once: the first call sets `pid_` to -1, so the destructor then does
    // nothing. The guard also covers a failed fork, as `kill` with -1 would signal every process
    // it may reach.
    void stop(int sig) {
        if (pid_ <= 0) return;
        ::kill(pid_, sig);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string origin() const { return "https://localhost:" + std::to_string(port_); }

    // A client that trusts only the engine's own certificate, for the name `host`.
    std::unique_ptr<httplib::SSLClient> client(const std::string& host = "localhost") const {
        auto c = std::make_unique<httplib::SSLClient>(host, port_);
        c->set_ca_cert_path((dataDir_ / "tls/cert.pem").c_str());
        c->enable_server_certificate_verification(true);
        c->set_connection_timeout(std::chrono::seconds(5));
        c->set_read_timeout(std::chrono::seconds(30));
        return c;
    }

    bool ready() const {
        // Without this file the client has no authority to verify against, so no request is tried.
        if (!std::filesystem::exists(dataDir_ / "tls/cert.pem")) return false;
        auto c = client();
        const auto r = c->Get("/api/health");
        return r && r->status == 200;
    }

    static pid_t spawn(const std::vector<std::string>& args, int outFd, int errFd) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (outFd >= 0) ::dup2(outFd, 1);
            if (errFd >= 0) ::dup2(errFd, 2);
            // `argv` holds pointers into `bin` and `copy`, so neither may change before `execv`.
            std::vector<char*> argv;
            std::string bin = TAVRO_ENGINE_BINARY;
            argv.push_back(bin.data());
            std::vector<std::string> copy = args;
            for (auto& a : copy) argv.push_back(a.data());
            // `execv` needs the closing null and returns only on failure; `_exit` then ends the
            // child without running the exit handlers inherited from the test process.
            argv.push_back(nullptr);
            ::execv(bin.c_str(), argv.data());
            ::_exit(127);
        }
        return pid;
    }

    // Reads until end of file or an error, then closes `fd`, which the caller must not use again.
    static std::string drain(int fd) {
        std::string all;
        char buf[4096];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            all.append(buf, static_cast<std::size_t>(n));
        ::close(fd);
        return all;
    }

  private:
    std::filesystem::path dataDir_;
    int port_;
    pid_t pid_ = -1;
};

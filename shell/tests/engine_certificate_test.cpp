// The local profile's web view trusts the local engine's self-signed certificate, found in the
// engine's data folder, and no other. (cpp-httplib's flags turn its TLS support on.)
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "core/build_settings.h"
#include "private_network.h"
#include "x_session.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The engine's origin in the local profile, which the page's security policy lets it reach.
constexpr int engine_port = 8443;

// The request is synchronous, so its result is ready when the script returns. Either outcome comes
// back as a JSON array: status and body, or 'refused' and the name of the exception.
constexpr const char* health_request =
    "(() => { const x = new XMLHttpRequest();"
    "  try { x.open('GET', 'https://localhost:8443/api/health', false); x.send(); }"
    "  catch (error) { return JSON.stringify(['refused', error.name]); }"
    "  return JSON.stringify([x.status, x.responseText]); })()";

// Plays the engine with a local HTTPS server on the engine's port, then starts the real shell
// under an X session and reads what its page saw.
class EngineCertificate : public ::testing::Test {
  protected:
    void SetUp() override {
        if (build_settings::profile != "local") GTEST_SKIP() << "only the local profile pins";
        // The port is looked at only when no private network could be made. Inside such a network,
        // an engine running outside does not hold the port.
        if (!enter_private_network() && !loopback_port_free(engine_port))
            GTEST_SKIP()
                << "port 8443 is taken (an engine runs?) and no private network can be made";
        home_ = fs::temp_directory_path() / ("tavro-tls-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        const fs::path tls = home_ / "server";
        fs::create_directories(tls);
        // The certificate signs itself and covers both localhost and 127.0.0.1. Its output is
        // discarded, so the exit status is the only sign of failure.
        const std::string make_certificate =
            "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
            "-subj /CN=localhost -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout " +
            (tls / "key.pem").string() + " -out " + (tls / "cert.pem").string() +
            " >/dev/null 2>&1";
        ASSERT_EQ(std::system(make_certificate.c_str()), 0);

        server_ = std::make_unique<httplib::SSLServer>((tls / "cert.pem").c_str(),
                                                       (tls / "key.pem").c_str());
        server_->Get("/api/health", [](const httplib::Request&, httplib::Response& response) {
            // The page's origin differs from the server's. Without this header the request would
            // fail even when the certificate is accepted.
            response.set_header("Access-Control-Allow-Origin", "tavro://localhost");
            response.set_content("ok", "text/plain");
        });
        // Binding before the thread starts lets a taken port fail the test here; the thread then
        // only serves.
        ASSERT_TRUE(server_->bind_to_port("127.0.0.1", engine_port));
        listener_ = std::thread([this] { server_->listen_after_bind(); });
        session_ = std::make_unique<XSession>();
    }

    void TearDown() override {
        // This also runs after a skipped or failed SetUp, hence the checks for a missing server
        // and thread. The server must stop before the join, since the thread stays in
        // listen_after_bind until then.
        if (server_) server_->stop();
        if (listener_.joinable()) listener_.join();
        session_.reset();
        fs::remove_all(home_);
    }

    // What the page's request to the engine gave, in a shell whose data folder is `data`.
    std::string health_seen_with(const fs::path& data) {
        // The run folder and the probe file take their names from the data folder, so the two
        // launches in the test never read each other's result.
        const fs::path run = data.parent_path() / (data.filename().string() + "-run");
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        const fs::path probe = data.parent_path() / (data.filename().string() + "-probe");
        // An empty WAYLAND_DISPLAY and the x11 backend keep the shell on the test's own display.
        // XDG_DATA_HOME is the setting that varies between the cases; the script's result arrives
        // through the probe file.
        Child shell({TAVRO_EXECUTABLE},
                    environment_with({{"DISPLAY", session_->display()},
                                      {"WAYLAND_DISPLAY", ""},
                                      {"GDK_BACKEND", "x11"},
                                      {"HOME", home_.string()},
                                      {"XDG_DATA_HOME", data.string()},
                                      {"XDG_RUNTIME_DIR", run.string()},
                                      {"XDG_CACHE_HOME", (home_ / "cache").string()},
                                      {"TAVRO_TEST_PROBE", probe.string()},
                                      {"TAVRO_TEST_SCRIPT", health_request}}));
        std::string seen;
        // The probe is read again until the result appears. If it never does, seen stays empty and
        // the caller's comparison fails.
        eventually([&] {
            const std::string lines = read_file(probe);
            const auto at = lines.find("script [");
            if (at == std::string::npos) return false;
            // "script " is seven characters long, so the text starts at the bracket and ends
            // before the line break: a line holding script [200,"ok"] gives [200,"ok"].
            seen = lines.substr(at + 7, lines.find('\n', at) - at - 7);
            return true;
        });
        return seen;
    }

    fs::path home_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread listener_;
    std::unique_ptr<XSession> session_;
};

// One test, both ways: each needs the engine's port.
TEST_F(EngineCertificate, IsTrustedFromTheEnginesDataFolderAndOnlyThen) {
    // The server's own certificate is copied to tavro-engine/tls/cert.pem below the data folder,
    // where the shell is expected to find it.
    const fs::path with_engine = home_ / "with-engine";
    fs::create_directories(with_engine / "tavro-engine" / "tls");
    fs::copy_file(home_ / "server" / "cert.pem", with_engine / "tavro-engine" / "tls" / "cert.pem");
    EXPECT_EQ(health_seen_with(with_engine), "[200,\"ok\"]");

    // Server and certificate are the same as before and only the copy is absent, so a refusal here
    // shows that the trust came from that file.
    const fs::path without_engine = home_ / "without-engine";
    fs::create_directories(without_engine);
    EXPECT_EQ(health_seen_with(without_engine), "[\"refused\",\"NetworkError\"]");
}

}  // namespace
}  // namespace tavro::testing

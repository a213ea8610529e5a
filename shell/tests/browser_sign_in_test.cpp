// A Google sign-in through the system browser, end to end: the real shell under Xvfb, the built
// interface in it and the real engine's auth service with its stand-in provider page. The test
// clicks the interface's button, plays the browser on the address the shell handed out, and hands
// the return to a second instance, as the tavro:// handler would.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>

#include "core/build_settings.h"
#include "private_network.h"
#include "recording_browser.h"
#include "x_session.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The local profile's engine and auth project (config/local.json).
constexpr int engine_port = 8443;
constexpr const char* engine_origin = "https://localhost:8443";
constexpr const char* email = "camille.e2e@example.com";

// After every load: wait until the interface shows the sign-in gate (where its Google button is)
// or the signed-in frame with the return's parameters gone from the address.
constexpr const char* settle_watch = R"(
for (let i = 0; i < 400; i++) {
  const account = document.querySelector('.frame-account');
  if (account && !location.search.includes('code=')) {
    return JSON.stringify({account: account.title.split('\n')[0], address: location.href});
  }
  const google = [...document.querySelectorAll('button')]
    .find((b) => b.textContent.includes('Continuer avec Google') && !b.disabled);
  if (google && !location.search.includes('code=')) {
    const box = google.getBoundingClientRect();
    return JSON.stringify({gate: [Math.round(box.x + box.width / 2),
                                  Math.round(box.y + box.height / 2)], address: location.href});
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
}
return JSON.stringify({unsettled: document.body.innerText.slice(0, 300), address: location.href});
)";

// The value of `name` in an HTML tag, as the provider page writes it (no entities inside).
std::string attribute(const std::string& tag, const std::string& name) {
    std::smatch found;
    if (!std::regex_search(tag, found, std::regex(" " + name + "=\"([^\"]*)\""))) return {};
    return found[1];
}

class BrowserSignIn : public ::testing::Test {
  protected:
    void SetUp() override {
        if (build_settings::profile != "local") GTEST_SKIP() << "the local profile's engine only";
        // The interface is built to call port 8443; a namespace of our own has it free even
        // while other engines run on the machine.
        if (!enter_private_network() && !loopback_port_free(engine_port))
            GTEST_SKIP() << "port 8443 is taken and no private network namespace can be made";
        home_ = fs::temp_directory_path() / ("tavro-browser-" + std::to_string(::getpid()));
        fs::remove_all(home_);
        for (const char* folder : {"data", "run", "cache", "config"})
            fs::create_directories(home_ / folder);
        fs::permissions(home_ / "run", fs::perms::owner_all);
        install_recording_browser(home_, home_ / "opened");
        start_engine();
        session_ = std::make_unique<XSession>();
    }

    void TearDown() override {
        shell_.reset();
        session_.reset();
        engine_.reset();
        if (!home_.empty()) fs::remove_all(home_);
    }

    // Where the shell looks for the certificate it pins.
    fs::path engine_data() const { return home_ / "data" / "tavro-engine"; }

    void start_engine() {
        engine_ = std::make_unique<Child>(
            std::vector<std::string>{TAVRO_ENGINE_EXECUTABLE, "serve", "--data-dir",
                                     engine_data().string(), "--port", std::to_string(engine_port)},
            environment_with({}), home_ / "engine.out");
        ASSERT_TRUE(eventually(
            [&] {
                if (!fs::exists(engine_data() / "tls" / "cert.pem")) return false;
                const auto answer = browser()->Get("/api/health");
                return answer && answer->status == 200;
            },
            20s))
            << read_file(home_ / "engine.out");
    }

    // A client that trusts the engine's certificate only, as a browser that accepted it would.
    std::unique_ptr<httplib::SSLClient> browser() const {
        auto client = std::make_unique<httplib::SSLClient>("localhost", engine_port);
        client->set_ca_cert_path((engine_data() / "tls" / "cert.pem").c_str());
        client->enable_server_certificate_verification(true);
        client->set_connection_timeout(5s);
        client->set_read_timeout(10s);
        return client;
    }

    Environment environment() const {
        return environment_with({
            {"DISPLAY", session_->display()},
            {"WAYLAND_DISPLAY", ""},
            {"GDK_BACKEND", "x11"},
            {"HOME", home_.string()},
            {"XDG_DATA_HOME", (home_ / "data").string()},
            {"XDG_RUNTIME_DIR", (home_ / "run").string()},
            {"XDG_CACHE_HOME", (home_ / "cache").string()},
            {"XDG_CONFIG_HOME", (home_ / "config").string()},
            {"TAVRO_TEST_PROBE", (home_ / "probe").string()},
            {"TAVRO_TEST_WATCH", settle_watch},
        });
    }

    // The n-th (from 0) settled state the probe recorded, once there is one.
    std::string settled(std::size_t n, std::chrono::milliseconds timeout = 30s) const {
        std::string line;
        eventually(
            [&] {
                const std::string probe = read_file(home_ / "probe");
                std::size_t at = 0;
                for (std::size_t i = 0;; ++i) {
                    at = probe.find("\nwatch", at == 0 ? 0 : at + 1);
                    if (at == std::string::npos) return false;
                    if (i == n) break;
                }
                const auto end = probe.find('\n', at + 1);
                if (end == std::string::npos) return false;
                line = probe.substr(at + 1, end - at - 1);
                return true;
            },
            timeout);
        return line;
    }

    bool logged(const std::string& line) const {
        return read_file(home_ / "data" / "trade.tavro.desktop" / "logs" / "shell.log")
                   .find(" " + line + "\n") != std::string::npos;
    }

    // The browser's part on the stand-in provider page: follow the authorise address to the page,
    // fill in its address form and consent; the address the auth service sends the browser to.
    std::string consent_in_browser(const std::string& authorise) {
        auto client = browser();
        const std::string path = authorise.substr(std::string(engine_origin).size());
        const auto redirect = client->Get(path);
        if (!redirect || redirect->status != 302) return "authorise: no redirect";
        const auto page = client->Get(redirect->get_header_value("Location"));
        if (!page || page->status != 200) return "provider page: not shown";

        // The form with the address field, with its hidden fields.
        std::string form;
        for (std::size_t at = page->body.find("<form"); at != std::string::npos;
             at = page->body.find("<form", at + 1)) {
            form = page->body.substr(at, page->body.find("</form>", at) - at);
            if (form.find("name=\"email\"") != std::string::npos) break;
            form.clear();
        }
        if (form.empty()) return "provider page: no address form";
        httplib::Params fields;
        const std::regex input("<input[^>]*>");
        for (auto it = std::sregex_iterator(form.begin(), form.end(), input);
             it != std::sregex_iterator(); ++it) {
            const std::string tag = it->str();
            if (attribute(tag, "type") == "hidden")
                fields.emplace(attribute(tag, "name"), attribute(tag, "value"));
        }
        fields.emplace("email", email);
        fields.emplace("name", "");
        const httplib::Headers headers{{"Origin", engine_origin}};
        const auto consented =
            client->Post(attribute(form.substr(0, form.find('>')), "action"), headers, fields);
        if (!consented || consented->status != 303) return "consent: refused";
        return consented->get_header_value("Location");
    }

    fs::path home_;
    std::unique_ptr<Child> engine_;
    std::unique_ptr<XSession> session_;
    std::unique_ptr<Child> shell_;
};

TEST_F(BrowserSignIn, AGoogleSignInInTheBrowserComesBackSignedIn) {
    shell_ = std::make_unique<Child>(std::vector<std::string>{TAVRO_EXECUTABLE}, environment(),
                                     home_ / "first.out");

    // The interface opens on the sign-in gate; click its Google button as the user would.
    const std::string gate = settled(0);
    std::smatch at;
    ASSERT_TRUE(std::regex_search(gate, at, std::regex("\"gate\":\\[(\\d+),(\\d+)\\]")))
        << gate << "\n"
        << read_file(home_ / "first.out");
    std::string id;
    ASSERT_TRUE(eventually(
        [&] {
            id = session_->run("xdotool search --onlyvisible --pid " +
                               std::to_string(shell_->pid()));
            id = id.substr(0, id.find('\n'));
            return !id.empty();
        },
        10s));
    session_->run("xdotool windowactivate --sync " + id + " mousemove --window " + id + " " +
                  at.str(1) + " " + at.str(2) + " click 1");

    // The new-window filter handed the provider's authorise address to the browser.
    ASSERT_TRUE(eventually([&] { return !read_file(home_ / "opened").empty(); }, 15s))
        << "nothing opened; " << read_file(home_ / "probe");
    const std::string opened = read_file(home_ / "opened");
    const std::string authorise = opened.substr(0, opened.find('\n'));
    EXPECT_EQ(opened, authorise + "\n") << "one address opened";
    EXPECT_EQ(
        authorise.rfind(std::string(engine_origin) + "/auth/v1/authorize?provider=google&", 0), 0u)
        << authorise;
    for (const char* part : {"redirect_to=tavro%3A%2F%2Fauth%2Fcallback", "prompt=select_account",
                             "code_challenge_method=s256", "code_challenge="}) {
        EXPECT_NE(authorise.find(part), std::string::npos) << part << " in " << authorise;
    }

    // The browser signs in and is sent back to the registered scheme.
    const std::string callback = consent_in_browser(authorise);
    ASSERT_EQ(callback.rfind("tavro://auth/callback?code=", 0), 0u) << callback;
    const std::string code = callback.substr(callback.find("code=") + 5);

    // The handler starts a second instance, which passes the return to the running window: the
    // shell was awaiting this sign-in, so the window reloads with the code and the interface
    // exchanges it for a session.
    Child second({TAVRO_EXECUTABLE, callback}, environment(), home_ / "second.out");
    EXPECT_EQ(second.wait_for_exit(10s), 0) << read_file(home_ / "second.out");
    ASSERT_TRUE(eventually([&] {
        return read_file(home_ / "probe")
                   .find("load-finished tavro://localhost/?code=" + code + "\n") !=
               std::string::npos;
    })) << read_file(home_ / "probe");
    EXPECT_TRUE(eventually([&] { return logged("sign-in: a return with a code, shown"); }, 5s));
    EXPECT_EQ(settled(1), std::string("watch {\"account\":\"") + email +
                              " · Google\",\"address\":\"tavro://localhost/\"}")
        << read_file(home_ / "probe") << read_file(home_ / "engine.out");
}

}  // namespace
}  // namespace tavro::testing

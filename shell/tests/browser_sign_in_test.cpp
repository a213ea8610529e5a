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

// After every load: wait until the interface settles, with the return's parameters gone from the
// address, on the sign-in gate (where its Google button is, and the notice it shows) or on the
// signed-in frame (the account's e-mail and way, from the account button's tooltip).
constexpr const char* settle_watch = R"(
for (let i = 0; i < 400; i++) {
  const account = document.querySelector('.frame-account');
  if (account && location.search === '') {
    return JSON.stringify({state: 'signed-in', account: account.title.split('\n')[0],
                           address: location.href});
  }
  const google = [...document.querySelectorAll('button')]
    .find((b) => b.textContent.includes('Continuer avec Google') && !b.disabled);
  if (google && location.search === '') {
    const box = google.getBoundingClientRect();
    return JSON.stringify({state: 'gate',
                           notice: document.querySelector('[role=alert]')?.textContent ?? null,
                           address: location.href,
                           at: [Math.round(box.x + box.width / 2), Math.round(box.y + box.height / 2)]});
  }
  await new Promise((resolve) => setTimeout(resolve, 50));
}
return JSON.stringify({state: 'unsettled', text: document.body.innerText.slice(0, 300),
                       address: location.href});
)";

// What the person does on the provider page, and what the interface then shows.
struct ProviderChoice {
    const char* name;
    const char* form;  // the action of the form they submit
    const char* sent_back;
    const char* logged;
    const char* settled;  // the start of the probe's settled line after the reload
};

const ProviderChoice choices[] = {
    {"Consents", "/auth/v1/provider/consent",
     "tavro://auth/callback?code=", "sign-in: a return with a code, shown",
     "watch {\"state\":\"signed-in\",\"account\":\"camille.e2e@example.com · Google\","
     "\"address\":\"tavro://localhost/\"}"},
    {"Refuses", "/auth/v1/provider/refuse", "tavro://auth/callback?error=access_denied&",
     "sign-in: a return with the error access_denied, shown",
     "watch {\"state\":\"gate\",\"notice\":\"La connexion a été refusée sur la page du "
     "fournisseur.\",\"address\":\"tavro://localhost/\","},
};

// The value of `name` in an HTML tag, as the provider page writes it (no entities inside).
std::string attribute(const std::string& tag, const std::string& name) {
    std::smatch found;
    if (!std::regex_search(tag, found, std::regex(" " + name + "=\"([^\"]*)\""))) return {};
    return found[1];
}

// cpp-httplib hands Location over with its percent escapes decoded, where a browser takes it as
// sent; the provider page's returns escape only non-ASCII bytes, which this puts back.
std::string as_sent(const std::string& location) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : location) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

class BrowserSignIn : public ::testing::TestWithParam<ProviderChoice> {
  protected:
    void SetUp() override {
        if (build_settings::profile != "local") GTEST_SKIP() << "the local profile's engine only";
        // The interface is built to call port 8443; a namespace of our own has it free even
        // while other engines run on the machine.
        if (!enter_private_network() && !loopback_port_free(engine_port))
            GTEST_SKIP() << "port 8443 is taken and no private network namespace can be made";
        home_ = make_shell_home("browser");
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
        return shell_environment(session_->display(), home_, home_ / "probe",
                                 {{"TAVRO_TEST_WATCH", settle_watch}});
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
    // fill in the form with `action` (an address field takes ours) and submit it; the address the
    // auth service sends the browser to.
    std::string submit_in_browser(const std::string& authorise, const std::string& action) {
        auto client = browser();
        const std::string path = authorise.substr(std::string(engine_origin).size());
        const auto redirect = client->Get(path);
        if (!redirect || redirect->status != 302) return "authorise: no redirect";
        const auto page = client->Get(redirect->get_header_value("Location"));
        if (!page || page->status != 200) return "provider page: not shown";

        std::string form;
        for (std::size_t at = page->body.find("<form"); at != std::string::npos;
             at = page->body.find("<form", at + 1)) {
            form = page->body.substr(at, page->body.find("</form>", at) - at);
            // Consenting takes the form where an address is typed, not a known account's.
            if (attribute(form.substr(0, form.find('>')), "action") == action &&
                (action.ends_with("/refuse") || form.find("type=\"email\"") != std::string::npos))
                break;
            form.clear();
        }
        if (form.empty()) return "provider page: no form for " + action;
        httplib::Params fields;
        const std::regex input("<input[^>]*>");
        for (auto it = std::sregex_iterator(form.begin(), form.end(), input);
             it != std::sregex_iterator(); ++it) {
            const std::string tag = it->str();
            const std::string type = attribute(tag, "type");
            const std::string value = type == "hidden"  ? attribute(tag, "value")
                                      : type == "email" ? email
                                                        : "";
            fields.emplace(attribute(tag, "name"), value);
        }
        const httplib::Headers headers{{"Origin", engine_origin}};
        const auto sent = client->Post(action, headers, fields);
        if (!sent || sent->status != 303) return "provider page: the form was not taken";
        return as_sent(sent->get_header_value("Location"));
    }

    fs::path home_;
    std::unique_ptr<Child> engine_;
    std::unique_ptr<XSession> session_;
    std::unique_ptr<Child> shell_;
};

TEST_P(BrowserSignIn, AGoogleSignInInTheBrowserComesBackToTheWindow) {
    const ProviderChoice& choice = GetParam();
    shell_ = std::make_unique<Child>(std::vector<std::string>{TAVRO_EXECUTABLE}, environment(),
                                     home_ / "first.out");

    // The interface opens on the sign-in gate; click its Google button as the user would.
    const std::string gate = settled(0);
    std::smatch at;
    ASSERT_TRUE(std::regex_search(gate, at, std::regex("\"at\":\\[(\\d+),(\\d+)\\]")))
        << gate << "\n"
        << read_file(home_ / "first.out");
    std::string id;
    ASSERT_TRUE(eventually(
        [&] {
            id = session_->run("timeout 5 xdotool search --onlyvisible --pid " +
                               std::to_string(shell_->pid()));
            id = id.substr(0, id.find('\n'));
            return !id.empty();
        },
        10s));
    // The pointer goes to the window's own coordinates, which are the page's (the view fills it).
    session_->run("timeout 10 xdotool mousemove --window " + id + " " + at.str(1) + " " +
                  at.str(2) + " click 1");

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

    // The browser signs in, or refuses, and is sent back to the registered scheme.
    const std::string callback = submit_in_browser(authorise, choice.form);
    ASSERT_EQ(callback.rfind(choice.sent_back, 0), 0u) << callback;

    // The handler starts a second instance, which passes the return to the running window: the
    // shell was awaiting this sign-in, so the window reloads with the return's parameters and
    // the interface completes the sign-in from them.
    Child second({TAVRO_EXECUTABLE, callback}, environment(), home_ / "second.out");
    EXPECT_EQ(second.wait_for_exit(10s), 0) << read_file(home_ / "second.out");
    const std::string reload =
        "load-finished tavro://localhost/?" + callback.substr(callback.find('?') + 1) + "\n";
    ASSERT_TRUE(eventually([&] {
        return read_file(home_ / "probe").find(reload) != std::string::npos;
    })) << reload
        << read_file(home_ / "probe");
    EXPECT_TRUE(eventually([&] { return logged(choice.logged); }, 5s));
    const std::string after = settled(1);
    EXPECT_EQ(after.substr(0, std::string(choice.settled).size()), choice.settled)
        << read_file(home_ / "probe") << read_file(home_ / "engine.out");
}

INSTANTIATE_TEST_SUITE_P(OnTheProviderPage, BrowserSignIn, ::testing::ValuesIn(choices),
                         [](const auto& choice) { return std::string(choice.param.name); });

}  // namespace
}  // namespace tavro::testing

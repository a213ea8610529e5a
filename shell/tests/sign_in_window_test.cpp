// The real executable under Xvfb: the page's ways out go to the system's default handler, and a
// browser sign-in comes back into the running window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "recording_browser.h"
#include "x_session.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The local profile's auth project (config/local.json).
constexpr const char* kAuthorise = "https://localhost:8443/auth/v1/authorize?provider=google";

// What the page does before the user signs in: links with a target, a mail link, a file link,
// leaving the page in place, and a sign-in opened well after any user gesture (as it is, once
// the interface has asked the auth client for the address).
constexpr const char* kPageScript =
    "const link = document.createElement('a');"
    "link.href = 'https://example.com/article'; link.target = '_blank';"
    "document.body.appendChild(link); link.click();"
    "window.open('https://example.com/opened', 'elsewhere');"
    "window.open('mailto:aide@example.com');"
    "window.open('file:///etc/passwd');"
    "window.location.href = 'https://example.com/page';"
    "setTimeout(() => window.open('https://localhost:8443/auth/v1/authorize?provider=google'), "
    "1500);"
    "'played'";

class SignInWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        home_ = make_shell_home("signin");
        install_recording_browser(home_, opened_file());
        session_ = std::make_unique<XSession>();
    }

    void TearDown() override {
        shell_.reset();
        session_.reset();
        fs::remove_all(home_);
    }

    Environment environment(const std::string& script = "") const {
        return shell_environment(session_->display(), home_, probe(),
                                 {{"TAVRO_TEST_SCRIPT", script}});
    }

    void start_shell(const std::string& script) {
        shell_ = std::make_unique<Child>(std::vector<std::string>{TAVRO_EXECUTABLE},
                                         environment(script), home_ / "first.out");
        ASSERT_TRUE(eventually([&] { return probe_saw("load-finished tavro://localhost/\n"); }))
            << read_file(home_ / "first.out");
    }

    int launch_again(const std::string& address) {
        Child second({TAVRO_EXECUTABLE, address}, environment(), home_ / "second.out");
        return second.wait_for_exit(10s);
    }

    bool probe_saw(const std::string& text) const {
        return read_file(probe()).find(text) != std::string::npos;
    }
    bool logged(const std::string& line) const {
        return read_file(home_ / "data" / "trade.tavro.desktop" / "logs" / "shell.log")
                   .find(" " + line + "\n") != std::string::npos;
    }

    fs::path probe() const { return home_ / "probe"; }
    fs::path opened_file() const { return home_ / "opened"; }

    fs::path home_;
    std::unique_ptr<XSession> session_;
    std::unique_ptr<Child> shell_;
};

TEST_F(SignInWindow, HandsTheWaysOutToTheBrowserAndTakesTheReturnBack) {
    start_shell(kPageScript);
    const std::string expected =
        "https://example.com/article\nhttps://example.com/opened\nmailto:aide@example.com\n"
        "https://example.com/page\n" +
        std::string(kAuthorise) + "\n";
    ASSERT_TRUE(eventually([&] { return read_file(opened_file()) == expected; }, 10s))
        << read_file(opened_file());
    EXPECT_TRUE(probe_saw("script played\n")) << read_file(probe());

    EXPECT_EQ(launch_again("tavro://auth/callback?code=abc"), 0);
    EXPECT_TRUE(eventually([&] {
        return probe_saw("load-finished tavro://localhost/?code=abc\n");
    })) << read_file(probe());
    EXPECT_TRUE(eventually([&] { return logged("sign-in: a return with a code, shown"); }, 5s));

    // One opening allows one return.
    EXPECT_EQ(launch_again("tavro://auth/callback?code=abc"), 0);
    EXPECT_TRUE(eventually(
        [&] { return logged("sign-in: a return with no sign-in awaited, ignored"); }, 5s));
    const std::string loads = read_file(probe());
    EXPECT_EQ(loads.find("load-finished tavro://localhost/?code=abc\n"),
              loads.rfind("load-finished tavro://localhost/?code=abc\n"));
    EXPECT_EQ(read_file(opened_file()), expected) << "the window stayed on the interface";
}

TEST_F(SignInWindow, TheBrowserReachesTheRunningClientThroughTheRegisteredScheme) {
    // What the run command does for the user: tavro:// starts the shell with the address.
    const std::string install = std::string("XDG_DATA_HOME='") + (home_ / "data").string() +
                                "' XDG_CONFIG_HOME='" + (home_ / "config").string() + "' '" +
                                TAVRO_DESKTOP_ENTRY_SCRIPT + "' '" + TAVRO_EXECUTABLE + "'";
    ASSERT_EQ(std::system(install.c_str()), 0);
    start_shell("window.open('" + std::string(kAuthorise) + "'); 'played'");
    ASSERT_TRUE(
        eventually([&] { return read_file(opened_file()) == std::string(kAuthorise) + "\n"; }));

    // The browser's part: open the return address with the system's handler for the scheme.
    Child browser({"gio", "open", "tavro://auth/callback?code=from-browser"}, environment(),
                  home_ / "browser.out");
    EXPECT_EQ(browser.wait_for_exit(10s), 0) << read_file(home_ / "browser.out");
    EXPECT_TRUE(eventually([&] {
        return probe_saw("load-finished tavro://localhost/?code=from-browser\n");
    })) << read_file(probe());
    EXPECT_TRUE(eventually([&] { return logged("sign-in: a return with a code, shown"); }, 5s));
}

}  // namespace
}  // namespace tavro::testing

/*
 * Runs the real shell executable against a private bus, X session and home folder, and follows one
 * notification all the way round. The page script passed in TAVRO_TEST_WATCH creates it,
 * NotificationServer records it, the test clicks it over D-Bus, and the script's result shows up
 * in the probe file. The shell's log is then checked for what it says and what it leaves out.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "notification_server.h"
#include "x_session.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using tavro::testing::Child;
using tavro::testing::eventually;
using tavro::testing::NotificationServer;
using tavro::testing::read_file;
using tavro::testing::XSession;

namespace {

// The page announces a finished report the way the report watcher does, then waits for a click.
constexpr const char* kAnnounce =
    "if (Notification.permission !== 'granted') return 'permission ' + Notification.permission;"
    "const n = new Notification('Brief du matin', {body: 'BTC +1,2 % en 1 h · rapport prêt.',"
    "  tag: 'p_abcdefghijkl', lang: 'fr'});"
    "const clicked = await new Promise((done) => {"
    "  n.onclick = () => done('clicked'); setTimeout(() => done('no click'), 30000); });"
    "return clicked;";

class ShellNotifications : public ::testing::Test {
  protected:
    void SetUp() override { home_ = tavro::testing::make_shell_home("notify"); }
    // The shell goes first because it uses the bus and the display, and the server leaves the bus
    // before the daemon ends. The home folder is removed last, since the child processes write
    // their output there.
    void TearDown() override {
        shell_.reset();
        server_.reset();
        bus_.reset();
        session_.reset();
        fs::remove_all(home_);
    }
    std::string bus_address() {
        bus_ = std::make_unique<Child>(
            std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"},
            tavro::testing::environment_with({}), home_ / "bus.out");
        std::string address;
        // The daemon prints its address to standard output, captured in bus.out. The newline shows
        // that the line is complete; after a timeout with no output the result is empty, which the
        // test asserts against.
        eventually([&] {
            address = read_file(home_ / "bus.out");
            return address.find('\n') != std::string::npos;
        }, 10s);
        return address.substr(0, address.find('\n'));
    }
    fs::path home_;
    std::unique_ptr<XSession> session_;
    std::unique_ptr<Child> bus_;
    std::unique_ptr<NotificationServer> server_;
    std::unique_ptr<Child> shell_;
};

TEST_F(ShellNotifications, OneNotificationThroughTheDesktopAndAClickBackInThePage) {
    const auto address = bus_address();
    ASSERT_FALSE(address.empty());
    server_ = std::make_unique<NotificationServer>(address);
    // The notification name must be claimed before the shell starts, or its first Notify could
    // find nobody to answer.
    ASSERT_TRUE(eventually([&] { return server_->ready(); }, 10s));
    session_ = std::make_unique<XSession>();
    auto environment = tavro::testing::shell_environment(
        session_->display(), home_, home_ / "probe",
        {{"DBUS_SESSION_BUS_ADDRESS", address}, {"TAVRO_TEST_WATCH", kAnnounce}});
    shell_ = std::make_unique<Child>(std::vector<std::string>{TAVRO_EXECUTABLE}, environment,
                                     home_ / "shell.out");
    ASSERT_TRUE(eventually([&] { return !server_->shown().empty(); }, 30s))
        << read_file(home_ / "probe");
    const auto shown = server_->shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].summary, "Brief du matin");
    server_->click(shown[0].id);
    // The script gives up by itself after 30 seconds with "no click", so this text appears only if
    // the click reached the page's handler.
    EXPECT_TRUE(eventually([&] {
        return read_file(home_ / "probe").find("watch clicked") != std::string::npos;
    }, 20s)) << read_file(home_ / "probe");
    const auto log = read_file(home_ / "data" / "trade.tavro.desktop" / "logs" / "shell.log");
    EXPECT_NE(log.find("notifications: shown, tag p_abcdefghijkl"), std::string::npos) << log;
    EXPECT_NE(log.find("notifications: clicked"), std::string::npos) << log;
    // The tag may be logged, the title may not.
    EXPECT_EQ(log.find("Brief du matin"), std::string::npos) << "no notification text in the log";
    // Counted again at the end, so a second notification sent around the click would be caught.
    EXPECT_EQ(server_->shown().size(), 1u);
}

}  // namespace

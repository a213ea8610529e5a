// The real executable under Xvfb: the window, the embedded page, the log, the single instance.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/build_settings.h"
#include "core/content_security_policy.h"
#include "x_session.h"

namespace tavro::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both fields default to 0, and size_of returns that 0 × 0 when it cannot read a window, so no
// real window compares equal to a failed reading.
struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// GoogleTest prints a Size through this operator when a comparison fails, so a mismatch reads
// "1024 × 640" instead of raw bytes. It has to stay in the namespace of Size to be found.
std::ostream& operator<<(std::ostream& out, const Size& size) {
    return out << size.width << " × " << size.height;
}

// Each test gets its own home folder and, once start_shell runs, its own X session. The shell is
// not started in SetUp, because some tests must first place a file or a socket in the home for the
// shell to meet at its start.
class ShellWindow : public ::testing::Test {
  protected:
    void SetUp() override { home_ = make_shell_home("shell"); }

    // The shell goes before the display it draws on, and the home goes last, since the shell's
    // log, probe and captured output all lie in it.
    void TearDown() override {
        shell_.reset();
        session_.reset();
        fs::remove_all(home_);
    }

    // Dereferences session_, so it may be called only once start_shell has created the session.
    Environment shell_environment() const {
        return tavro::testing::shell_environment(session_->display(), home_, probe());
    }

    // Entries in extra replace those of the same name in the usual environment. They count for
    // this launch only: launch_again builds its environment afresh, without them.
    void start_shell(const Environment& extra = {}) {
        if (!session_) session_ = std::make_unique<XSession>();
        Environment environment = shell_environment();
        for (const auto& [name, value] : extra) environment[name] = value;
        shell_ = std::make_unique<Child>(std::vector<std::string>{TAVRO_EXECUTABLE}, environment,
                                         home_ / "first.out");
    }

    // Runs a second launch to its end; its exit code, -1 if it was still running after 10 s.
    int launch_again(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), TAVRO_EXECUTABLE);
        // The second launch shares the home and the display of the first, which is how it finds
        // the running instance. Its output goes to a file of its own, so that first.out still
        // holds only what the first shell printed.
        Child second(arguments, shell_environment(), home_ / "second.out");
        return second.wait_for_exit(10s);
    }

    fs::path probe() const { return home_ / "probe"; }
    fs::path log_file() const {
        return home_ / "data" / "trade.tavro.desktop" / "logs" / "shell.log";
    }
    std::string log() const { return read_file(log_file()); }

    bool page_ran() const {
        const std::string seen = read_file(probe());
        return seen.find("load-finished tavro://localhost/\n") != std::string::npos &&
               seen.find("script {\"ready\":\"1\",\"title\":\"Tavro · aperçu\"}\n") !=
                   std::string::npos;
    }

    // The window `main`, once it is shown.
    std::string main_window() const {
        // Stays empty if no window shows up before eventually gives up, which is why callers check
        // the id before they use it.
        std::string id;
        eventually([&] {
            id = session_->run("xdotool search --onlyvisible --name '^Tavro$'");
            return !id.empty();
        });
        // xdotool prints one id per line, and only the first is kept. Without a line break find
        // gives npos and the whole string is returned, so an empty id stays empty.
        return id.substr(0, id.find('\n'));
    }

    std::string window_info(const std::string& id) const {
        return session_->run("xwininfo -id " + id);
    }

    Size size_of(const std::string& id) const {
        // The text needs a name of its own: the smatch objects hold iterators into it and are read
        // after the searches.
        const std::string info = window_info(id);
        std::smatch width, height;
        std::regex_search(info, width, std::regex("Width: (\\d+)"));
        std::regex_search(info, height, std::regex("Height: (\\d+)"));
        if (width.empty() || height.empty()) return {};
        return {std::stoi(width[1]), std::stoi(height[1])};
    }

    // Waits for the size to differ from the one before, not to equal the one requested, because
    // the window may settle on something else: from 1200 × 700, asking for 600 × 400 returns 1024
    // × 640. If nothing changes, it returns the unchanged size after the full 5 s.
    Size resized(const std::string& id, Size requested) const {
        const Size before = size_of(id);
        session_->run("xdotool windowsize " + id + " " + std::to_string(requested.width) + " " +
                      std::to_string(requested.height));
        Size after;
        eventually([&] { return (after = size_of(id)) != before; }, 5s);
        return after;
    }

    // Linux lists each thread of a process under /proc/<pid>/task, with its name and a line break
    // in comm. The kernel keeps at most 15 characters of a name, so a longer one would never match
    // here.
    bool thread_named(const std::string& name) const {
        for (const auto& task :
             fs::directory_iterator("/proc/" + std::to_string(shell_->pid()) + "/task")) {
            if (read_file(task.path() / "comm") == name + "\n") return true;
        }
        return false;
    }

    // Kills the web view's content process as a crash would.
    bool kill_web_process() const {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            // Only the folders with all-digit names in /proc are processes.
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string stat = read_file(entry.path() / "stat");
            // The process name stands in brackets and may contain brackets or spaces itself, so
            // the last closing one marks its end. Text without one is skipped.
            const auto close = stat.rfind(')');
            if (close == std::string::npos) continue;
            // The kernel cuts process names to 15 characters, so WebKitWebProcess appears without
            // its last letter.
            if (stat.substr(stat.find('(') + 1, close - stat.find('(') - 1) != "WebKitWebProces")
                continue;
            // After the bracket and a space come the state and the parent's id: "1234
            // (WebKitWebProces) S 1200 ..." gives S and 1200.
            std::istringstream rest(stat.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            // Only a direct child of this test's shell is killed, so web views of other programs
            // or of tests running in parallel are left alone.
            if (parent != shell_->pid()) continue;
            return ::kill(std::stoi(name), SIGKILL) == 0;
        }
        return false;
    }

    // A minimised window is unmapped and no longer reported as IsViewable, so this tells a hidden
    // window from one brought back.
    bool viewable(const std::string& id) const {
        return window_info(id).find("Map State: IsViewable") != std::string::npos;
    }

    fs::path home_;
    // Null until start_shell runs. The helpers that take a window id all go through it.
    std::unique_ptr<XSession> session_;
    std::unique_ptr<Child> shell_;
};

TEST_F(ShellWindow, OpensOnTheEmbeddedPageAndLogsItsStart) {
    start_shell();
    ASSERT_TRUE(eventually([&] { return page_ran(); })) << read_file(probe());
    const std::string id = main_window();
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(size_of(id), (Size{1440, 900}));
    EXPECT_NE(session_->run("xprop -id " + id + " WM_WINDOW_ROLE").find("\"main\""),
              std::string::npos);
    const std::string start =
        "Tavro " + std::string(build_settings::version) + " starts, a client of Tavro's server\n";
    // regex_match must cover the whole log, so a second line would fail the test as well as a
    // wrong one. The dots of the version and of the sentence are escaped first, or each would
    // match any character: "1.2" becomes "1\.2".
    EXPECT_TRUE(
        std::regex_match(log(), std::regex("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ " +
                                           std::regex_replace(start, std::regex("[.]"), "\\."))))
        << log();
    EXPECT_EQ(read_file(home_ / "first.out"), "");
    EXPECT_TRUE(thread_named("updates"));
}

TEST_F(ShellWindow, ClosingTheWindowEndsTheProcess) {
    start_shell();
    const std::string id = main_window();
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(fs::exists(home_ / "run" / "trade.tavro.desktop.instance"));
    // wmctrl asks the window to close, as its close button does, so the shell goes through its own
    // ending and can remove its instance socket. A killed process would leave the socket behind.
    session_->run("wmctrl -i -c " + id);
    EXPECT_EQ(shell_->wait_for_exit(10s), 0);
    EXPECT_FALSE(fs::exists(home_ / "run" / "trade.tavro.desktop.instance"));
}

// What the page itself receives through the web view, read with synchronous requests.
TEST_F(ShellWindow, ThePageReceivesTheHandlersHeaders) {
    // The requests are synchronous so that the script can return its result directly. A path
    // inside the interface, /journal/42?x=1, must get the same answer as the root. The module's
    // path is read from the page, so the test does not depend on the built file's name. An absent
    // header comes out as null.
    constexpr const char* script =
        "(() => {"
        "  const read = (path) => {"
        "    const x = new XMLHttpRequest(); x.open('GET', path, false); x.send();"
        "    return [x.status, ...['Content-Type', 'X-Content-Type-Options',"
        "      'Content-Security-Policy', 'Cache-Control'].map((h) => x.getResponseHeader(h))];"
        "  };"
        "  const main = new URL(document.querySelector('script[type=module]').src).pathname;"
        "  return JSON.stringify([read('/'), read('/journal/42?x=1'), read(main)]);"
        "})()";
    start_shell({{"TAVRO_TEST_SCRIPT", script}});
    const std::string page =
        "[200,\"text/html\",\"nosniff\",\"" + built_content_security_policy() + "\",\"no-cache\"]";
    // The script file carries neither the policy nor a cache rule, hence the two nulls at the end
    // of its entry.
    const std::string expected =
        "script [" + page + "," + page + ",[200,\"text/javascript\",\"nosniff\",null,null]]\n";
    EXPECT_TRUE(eventually([&] { return read_file(probe()).find(expected) != std::string::npos; }))
        << read_file(probe());
}

TEST_F(ShellWindow, CannotBeMadeSmallerThanItsMinimum) {
    start_shell();
    const std::string id = main_window();
    ASSERT_FALSE(id.empty());
    // A size above the minimum is granted as asked, which shows that resizing works at all before
    // the limits are tried. Next both sides are too small, then only the width, so that 1000 × 900
    // becomes 1024 × 900 with the height untouched.
    EXPECT_EQ(resized(id, {1200, 700}), (Size{1200, 700}));
    EXPECT_EQ(resized(id, {600, 400}), (Size{1024, 640}));
    EXPECT_EQ(resized(id, {1000, 900}), (Size{1024, 900}));
}

TEST_F(ShellWindow, ASecondLaunchEndsAtOnceAndBringsTheFirstWindowBack) {
    start_shell();
    ASSERT_TRUE(eventually([&] { return page_ran(); }))
        << read_file(home_ / "first.out") << read_file(probe());
    const std::string id = main_window();
    // The window is hidden first, so that its return can only come from the second launch.
    session_->run("xdotool windowminimize " + id);
    ASSERT_TRUE(eventually([&] { return !viewable(id); }, 5s));

    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(launch_again(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_TRUE(eventually([&] { return viewable(id); }, 5s));
    // xdotool ends its answer with a line break, so only as many characters as the id has are
    // compared.
    EXPECT_TRUE(eventually(
        [&] { return session_->run("xdotool getactivewindow").substr(0, id.size()) == id; }, 5s));
    // The whole output must be this one id: a second visible window would add a line.
    EXPECT_EQ(session_->run("xdotool search --onlyvisible --name '^Tavro$'"), id + "\n");
    EXPECT_EQ(read_file(home_ / "second.out"), "");

    // A sign-in return that nobody awaits reaches the running client and is only logged.
    EXPECT_EQ(launch_again({"tavro://auth/callback?code=abc"}), 0);
    EXPECT_TRUE(eventually(
        [&] {
            return log().find(" sign-in: a return with no sign-in awaited, ignored\n") !=
                   std::string::npos;
        },
        5s))
        << log();
}

TEST_F(ShellWindow, TakesOverTheSocketOfAClientThatEnded) {
    // A socket bound and left behind, with nobody listening on it any more.
    const fs::path socket_path = home_ / "run" / "trade.tavro.desktop.instance";
    // Binding creates the socket's file and closing the descriptor does not remove it, which
    // leaves what a client that died without cleaning up would leave.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(fs::exists(socket_path));

    start_shell();
    ASSERT_TRUE(eventually([&] { return page_ran(); }))
        << read_file(home_ / "first.out") << read_file(probe());
    // Code 0 from a second launch, with the first shell still running, shows that the first now
    // answers on the path the dead socket occupied.
    EXPECT_EQ(launch_again(), 0);
    EXPECT_EQ(shell_->wait_for_exit(0ms), -1);  // the first one runs on
}

TEST_F(ShellWindow, RunsWithoutALogWhenItsFolderIsUnusable) {
    // A file where the application's data folder should be: no log folder can be made.
    std::ofstream(home_ / "data" / "trade.tavro.desktop") << "";
    start_shell();
    EXPECT_TRUE(eventually([&] { return page_ran(); }))
        << read_file(home_ / "first.out") << read_file(probe());
    // With a file in place of a parent folder, exists reports the path as not found and does not
    // throw.
    EXPECT_FALSE(fs::exists(log_file()));
    EXPECT_EQ(read_file(home_ / "first.out"), "");
}

TEST_F(ShellWindow, LogsOneUpdateLineAfterItsDelay) {
    start_shell();
    ASSERT_TRUE(eventually([&] { return log().find(" updates: ") != std::string::npos; }, 40s));
    // Leaves time for an unwanted second update line to be written before the log is read.
    std::this_thread::sleep_for(1s);
    const std::string lines = log();
    EXPECT_TRUE(std::regex_search(lines, std::regex("Z updates: not checked \\([^\n]+\\)\n$")))
        << lines;
    // The first and the last occurrence are at the same position only if there is exactly one.
    EXPECT_EQ(lines.find(" updates: "), lines.rfind(" updates: ")) << lines;
}

// The page's files leave the window as downloads, into the folder the user picks (the test names
// it instead of the dialog); nothing the page makes ever replaces the page itself.
TEST_F(ShellWindow, SavesThePagesFilesAndNeverShowsThemAsThePage) {
    const fs::path downloads = home_ / "downloads";
    fs::create_directories(downloads);
    // Three attempts, spaced by timers: a blob saved under an accented name, a data: address saved
    // under a name that climbs two folders, and a navigation of the page itself to the blob. The
    // mark set on window would be lost with the page, so it tells whether the page survived.
    // 'played' is returned before the timers fire.
    constexpr const char* script =
        "(() => {"
        "  const save = (href, name) => {"
        "    const a = document.createElement('a'); a.href = href; a.download = name;"
        "    document.body.append(a); a.click(); a.remove();"
        "  };"
        "  const blob = URL.createObjectURL(new Blob(['%PDF-1.4 relevé'],"
        "    {type: 'application/pdf'}));"
        "  save(blob, 'relevé de mars.pdf');"
        "  setTimeout(() => save('data:text/plain,note%20du%20jour', '../../note.txt'), 300);"
        "  setTimeout(() => { location.href = blob; }, 600);"
        "  window.tavroTestMark = 'kept';"
        "  return 'played';"
        "})()";
    // After every load: which page the window shows, and whether it is still the first one.
    constexpr const char* watch = "return location.href + ' ' + (window.tavroTestMark ?? 'new');";
    start_shell({{"TAVRO_TEST_SCRIPT", script},
                 {"TAVRO_TEST_WATCH", watch},
                 {"TAVRO_TEST_DOWNLOAD_FOLDER", downloads.string()}});
    ASSERT_TRUE(eventually([&] {
        // Contents are compared, not mere existence, so the wait lasts until both files are fully
        // written. The second must land inside the folder as note.txt, without the "../../" of the
        // name asked for.
        return read_file(downloads / "relevé de mars.pdf") == "%PDF-1.4 relevé" &&
               read_file(downloads / "note.txt") == "note du jour";
    })) << read_file(probe())
        << log();
    // The navigation to the blob starts 600 ms into the script, so it has been tried well before
    // the probe is read.
    std::this_thread::sleep_for(1500ms);
    const std::string seen = read_file(probe());
    EXPECT_NE(seen.find("script played\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("blob:"), std::string::npos) << seen;
    // The navigation to the blob is stopped: the page that made it is still there.
    EXPECT_EQ(seen.substr(seen.rfind("\nwatch ")), "\nwatch tavro://localhost/ kept\n") << seen;
    // Exactly two entries: neither a leftover partial file nor a third download from the stopped
    // navigation.
    EXPECT_EQ(std::distance(fs::directory_iterator(downloads), {}), 2);
    EXPECT_EQ(log().find(" downloads: "), std::string::npos) << log();
}

// The web view's content process can die (the software renderer under Xvfb does): the window
// reloads the page and says so, but does not reload a page that keeps dying.
TEST_F(ShellWindow, ReloadsThePageWhenItsProcessDiesAndSaysSo) {
    start_shell();
    ASSERT_TRUE(eventually([&] { return page_ran(); })) << read_file(probe());
    // Counts the script's answers in the probe, one for each time the page has loaded and run.
    const auto loads = [&] {
        const std::string seen = read_file(probe());
        std::size_t count = 0;
        for (auto at = seen.find("script {\"ready\":\"1\""); at != std::string::npos;
             at = seen.find("script {\"ready\":\"1\"", at + 1))
            ++count;
        return count;
    };
    ASSERT_EQ(loads(), 1u);

    ASSERT_TRUE(kill_web_process());
    ASSERT_TRUE(eventually([&] { return loads() == 2; })) << read_file(probe()) << log();
    EXPECT_NE(log().find(" web: the page's process crashed, the page reloaded\n"),
              std::string::npos)
        << log();
    EXPECT_NE(read_file(probe()).find("notice La page de Tavro s'est arrêtée de façon inattendue "
                                      ": elle a été rechargée."),
              std::string::npos);

    // This second death follows the reload at once, so it falls within the minute in which the
    // shell gives up reloading.
    ASSERT_TRUE(kill_web_process());
    ASSERT_TRUE(eventually([&] {
        return log().find(
                   " web: the page's process crashed again within a minute of its reload, "
                   "not reloaded\n") != std::string::npos;
    })) << log();
    EXPECT_TRUE(eventually([&] {
        return read_file(probe()).find("notice La page de Tavro s'est encore arrêtée") !=
               std::string::npos;
    })) << read_file(probe());
    // A third load would need a moment to show in the probe, so the count is checked again only
    // after a pause.
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(loads(), 2u) << "no reload loop";
    EXPECT_EQ(shell_->wait_for_exit(0ms), -1) << "the window stays open";
}

// Until the page paints, the window shows the page's own ground colour, never white.
TEST_F(ShellWindow, ShowsThePagesGroundBeforeItsFirstPaint) {
    start_shell();
    const std::string id = main_window();
    ASSERT_FALSE(id.empty());
    std::vector<std::string> colours;
    // Samples the window until the page has run, or 200 times at most, so that a page that never
    // loads cannot hold the loop. The pixel at 720, 450 is the centre of the 1440 × 900 window,
    // and tail drops the header line that precedes it.
    while (!page_ran() && colours.size() < 200) {
        colours.push_back(
            session_->run("import -window " + id + " -crop 1x1+720+450 -depth 8 txt:- | tail -1"));
    }
    ASSERT_FALSE(colours.empty());
    for (const std::string& colour : colours) {
        // White, or the desktop theme's window grey.
        EXPECT_EQ(colour.find("#FFFFFF"), std::string::npos) << colour;
        EXPECT_EQ(colour.find("#F6F5F4"), std::string::npos) << colour;
    }
    // Only the first sample must be the ground colour. Later ones may already show the page's
    // content, so for them just the two unwanted colours are ruled out.
    EXPECT_NE(colours.front().find("#120D0A"), std::string::npos) << colours.front();
}

// Stands outside the fixture because it needs no X session. The process id in the folder's name
// keeps parallel runs apart.
TEST(ShellStart, WithoutADisplayItSaysSoAndEndsWithCodeOne) {
    const fs::path home =
        fs::temp_directory_path() / ("tavro-no-display-" + std::to_string(::getpid()));
    fs::create_directories(home / "run");
    // A runtime folder is expected to be open to its owner alone, so it is given the rights a real
    // one has.
    fs::permissions(home / "run", fs::perms::owner_all);
    // Both variables are blanked, since GTK could otherwise fall back from X11 to a Wayland
    // display of the machine running the tests.
    Child shell({TAVRO_EXECUTABLE},
                environment_with({{"DISPLAY", ""},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"XDG_DATA_HOME", (home / "data").string()},
                                  {"XDG_RUNTIME_DIR", (home / "run").string()}}),
                home / "out");
    EXPECT_EQ(shell.wait_for_exit(10s), 1);
    EXPECT_EQ(read_file(home / "out"), "Tavro cannot start: cannot open the display\n");
    fs::remove_all(home);
}

}  // namespace
}  // namespace tavro::testing

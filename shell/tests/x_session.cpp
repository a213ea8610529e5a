/*
 * Starts programs for the tests and gives them an X display, an environment and a home folder of
 * their own. Child runs one program in its own process group; XSession uses it for Xvfb and then
 * openbox, and is ready for use once its constructor returns. Waiting for an exit or a condition
 * is polling up to a deadline on the steady clock, which changes to the system time do not
 * disturb.
 */
#include "x_session.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace tavro::testing {

Child::Child(const std::vector<std::string>& argv, const Environment& environment,
             const std::filesystem::path& output) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // All pairs are built before env takes pointers into them, because a later push_back could
    // move the strings and leave those pointers dangling.
    std::vector<std::string> pairs;
    for (const auto& [name, value] : environment) pairs.push_back(name + "=" + value);
    std::vector<char*> env;
    for (std::string& pair : pairs) env.push_back(pair.data());
    env.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order they were added, so output is already open when standard error
    // is made a copy of it.
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child the leader of a new group whose id is its own pid, which is why the
    // destructor can signal -pid_.
    posix_spawnattr_setpgroup(&attributes, 0);
    const int failed = posix_spawnp(&pid_, args[0], &files, &attributes, args.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    // Thrown after both destroy calls, so they are released on failure too. The destructor does
    // not run for an object whose constructor threw, so no signal is sent.
    if (failed != 0) throw std::runtime_error("cannot start " + argv[0]);
}

Child::~Child() {
    // The whole group: the web view's helper processes go with the shell.
    ::kill(-pid_, SIGTERM);
    // Only the leader is waited for. Helpers may outlive it, so the last SIGKILL goes to the group
    // even when the leader ended in time.
    if (wait_for_exit(std::chrono::milliseconds(2000)) == -1) {
        ::kill(-pid_, SIGKILL);
        wait_for_exit(std::chrono::milliseconds(2000));
    }
    ::kill(-pid_, SIGKILL);
}

// An exit can be collected from waitpid only once. reaped_ and status_ keep it, so later calls,
// the destructor's included, return the same result at once.
int Child::wait_for_exit(std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!reaped_) {
        const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
        if (done == pid_ || done < 0) {
            reaped_ = true;
            break;
        }
        if (std::chrono::steady_clock::now() >= until) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -2;
}

XSession::XSession() {
    int pipe_ends[2];
    // The ends are not close-on-exec, so Xvfb inherits the write end under the number it is given
    // on its command line.
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe");
    // -displayfd: the server takes a free display number and writes it to us.
    server_ = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(pipe_ends[1]), "-screen", "0",
                                 "1920x1080x24", "-nolisten", "tcp"},
        environment_with({}));
    ::close(pipe_ends[1]);
    // Our copy of the write end is closed by now. If Xvfb ends without writing, the read therefore
    // sees the end of the pipe instead of blocking, and number stays empty. An answer of "99" and
    // a newline becomes ":99".
    std::string number;
    char c = 0;
    while (::read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_ends[0]);
    if (number.empty()) throw std::runtime_error("Xvfb did not start");
    display_ = ":" + number;
    // On a loaded machine openbox now and then never gets as far as announcing itself: start it
    // once more before giving up, rather than fail a test that is about the shell.
    for (int attempt = 0; attempt < 2; ++attempt) {
        window_manager_ = std::make_unique<Child>(std::vector<std::string>{"openbox"},
                                                  environment_with({{"DISPLAY", display_}}));
        if (eventually(
                [this] {
                    // A window manager sets this root property when it is up; xprop prints "window
                    // id" only then.
                    return run("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                           std::string::npos;
                },
                std::chrono::seconds(10))) {
            return;
        }
    }
    // Both members are already built, so their destructors end Xvfb and openbox although this
    // constructor fails.
    throw std::runtime_error("openbox did not start");
}

// The line goes through the system's shell, so the caller does the quoting, and the DISPLAY prefix
// covers only the first command of a pipeline. The exit status is not reported.
std::string XSession::run(const std::string& command) const {
    const std::string line = "DISPLAY=" + display_ + " " + command + " 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(line.c_str(), "r"), &::pclose);
    if (!pipe) return {};
    std::string out;
    char buffer[512];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get()))
        out.append(buffer, got);
    return out;
}

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so even a zero timeout tries it once.
    while (!done()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Environment environment_with(const Environment& changes) {
    Environment environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string pair = *entry;
        // Splits at the first equals sign, so A=b=c gives the name A and the value b=c.
        const auto equals = pair.find('=');
        if (equals != std::string::npos)
            environment[pair.substr(0, equals)] = pair.substr(equals + 1);
    }
    for (const auto& [name, value] : changes) {
        if (value.empty())
            environment.erase(name);
        else
            environment[name] = value;
    }
    return environment;
}

std::filesystem::path make_shell_home(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path home =
        fs::temp_directory_path() / ("tavro-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(home);
    for (const char* folder : {"data", "run", "cache", "config"})
        fs::create_directories(home / folder);
    // Replaces whatever mode the umask left with 0700, as a runtime folder must belong to its user
    // alone.
    fs::permissions(home / "run", fs::perms::owner_all);
    return home;
}

Environment shell_environment(const std::string& display, const std::filesystem::path& home,
                              const std::filesystem::path& probe, const Environment& extra) {
    Environment changes{
        {"DISPLAY", display},
        {"WAYLAND_DISPLAY", ""},
        {"GDK_BACKEND", "x11"},
        {"HOME", home.string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"XDG_CACHE_HOME", (home / "cache").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"TAVRO_TEST_PROBE", probe.string()},
    };
    // Applied last, so extra wins over the defaults above, and an empty value in it removes the
    // variable altogether.
    for (const auto& [key, value] : extra) changes[key] = value;
    return environment_with(changes);
}

}  // namespace tavro::testing

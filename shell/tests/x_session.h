#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tavro::testing {

using Environment = std::map<std::string, std::string>;

// A started program, in a process group of its own, ended with the group when the object goes.
class Child {
  public:
    Child(const std::vector<std::string>& argv, const Environment& environment,
          const std::filesystem::path& output = "/dev/null");
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // The exit code once it ended within `timeout`; -1 if it is still running, -2 if killed.
    int wait_for_exit(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Xvfb on a display number it picks itself, with openbox managing its windows (size hints,
// minimising, raising behave as on a desktop).
class XSession {
  public:
    XSession();
    const std::string& display() const { return display_; }
    // Runs a command line on this display; its standard output.
    std::string run(const std::string& command) const;

  private:
    std::string display_;
    std::unique_ptr<Child> server_;
    std::unique_ptr<Child> window_manager_;
};

// Polls `done` every 20 ms until it holds or `timeout` passes.
bool eventually(const std::function<bool()>& done,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));

std::string read_file(const std::filesystem::path& path);

// The environment of this process with `changes` applied (an empty value removes a variable).
Environment environment_with(const Environment& changes);

// A fresh home for one shell under test, named `tavro-<name>-<pid>` in the temporary folder (short:
// the instance socket's path must fit a Unix socket address), with its data, run (0700), cache and
// config folders.
std::filesystem::path make_shell_home(const std::string& name);

// What a shell under test runs with: the test display, `home`'s folders, the probe file, then
// `extra`.
Environment shell_environment(const std::string& display, const std::filesystem::path& home,
                              const std::filesystem::path& probe, const Environment& extra = {});

}  // namespace tavro::testing

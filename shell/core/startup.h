#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/shell_log.h"
#include "core/status.h"

namespace tavro {

// What the setup step asks of the platform.
class SetupPlatform {
  public:
    virtual ~SetupPlatform() = default;
    // The user's local application-data folder (Local AppData; $XDG_DATA_HOME on Linux).
    virtual std::filesystem::path local_data_folder() = 0;
    // In place of the default handler of fatal internal errors: "panic: …" into `log`.
    virtual void install_fatal_error_handler(std::shared_ptr<ShellLog> log) = 0;
    // The window `main` with the navigation and new-window filters, on the interface.
    virtual Status create_main_window() = 0;
    virtual Status start_thread(const std::string& name, std::function<void()> body) = 0;
};

// The body of the `updates` thread, given the shell log.
using UpdatesBody = std::function<void(std::shared_ptr<ShellLog> log)>;

// The setup step, once, on the main thread, before the first window: the log, the fatal-error
// handler, the start line, the window, the `updates` thread. `log` is the shared logger, replaced
// by the opened one. A failure to create the window is the setup's failure.
Status run_setup(SetupPlatform& platform, std::shared_ptr<ShellLog>& log, UpdatesBody updates);

// "Tavro 0.1.20 starts, a client of Tavro's server".
std::string start_line();

}  // namespace tavro

/*
 * Runs the setup steps in an order where each relies on the one before, the log being opened
 * first.
 */
#include "core/startup.h"

#include "core/build_settings.h"
#include "core/log_files.h"

namespace tavro {

std::string start_line() {
    return "Tavro " + std::string(build_settings::version) + " starts, a client of Tavro's server";
}

Status run_setup(SetupPlatform& platform, std::shared_ptr<ShellLog>& log, UpdatesBody updates) {
    log = open_shell_log(log_folder(platform.local_data_folder()));
    platform.install_fatal_error_handler(log);
    log->write(start_line());
    // Without a window the setup ends here and the updates thread is not started.
    if (Status window = platform.create_main_window(); !window) return window;
    Status started =
        platform.start_thread("updates", [log, updates = std::move(updates)] { updates(log); });
    // A failed thread start is logged but does not fail the setup: the client runs on without the
    // check.
    if (!started) log->write("updates: cannot start the check: " + started.error());
    return {};
}

}  // namespace tavro

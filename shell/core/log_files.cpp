/*
 * Places the shell log in its folder and opens it, moving an oversized one aside first. Size is
 * checked only on opening, so a log can outgrow the limit while in use.
 */
#include "core/log_files.h"

#include <system_error>

#include "core/app_identity.h"

namespace tavro {

std::filesystem::path log_folder(const std::filesystem::path& local_data_folder) {
    return local_data_folder / application_id / "logs";
}

void rotate_log(const std::filesystem::path& folder) {
    std::error_code error;
    const auto log = folder / "shell.log";
    const std::uintmax_t size = std::filesystem::file_size(log, error);
    if (error || size <= log_rotation_size) return;
    // Replaces any earlier shell.old.log, so one old log is kept at most.
    std::filesystem::rename(log, folder / "shell.old.log", error);
}

std::shared_ptr<ShellLog> open_shell_log(const std::filesystem::path& folder,
                                         ShellLog::Clock clock) {
    rotate_log(folder);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return std::make_shared<ShellLog>();
    return std::make_shared<ShellLog>(folder / "shell.log", std::move(clock));
}

}  // namespace tavro

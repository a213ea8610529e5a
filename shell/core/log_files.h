#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/shell_log.h"

namespace tavro {

inline constexpr std::uintmax_t log_rotation_size = 10485760;  // 10 MiB

// The log folder under the user's local application-data folder.
std::filesystem::path log_folder(const std::filesystem::path& local_data_folder);

// Renames shell.log to shell.old.log when it is larger than 10 MiB; a failure is ignored.
void rotate_log(const std::filesystem::path& folder);

// Rotates, creates the folder and opens shell.log for appending. A folder or file that cannot be
// made gives a log that drops every line.
std::shared_ptr<ShellLog> open_shell_log(const std::filesystem::path& folder,
                                         ShellLog::Clock clock = std::chrono::system_clock::now);

}  // namespace tavro

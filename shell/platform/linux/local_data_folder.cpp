/*
 * Finds the user's data folder from the environment, falling back on the password database and
 * lastly on the root folder.
 */
#include "platform/linux/local_data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tavro::linux_shell {
namespace {

std::filesystem::path home_folder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Reached when HOME is unset or empty.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/";
}

}  // namespace

std::filesystem::path local_data_folder() {
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') return data;
    return home_folder() / ".local" / "share";
}

}  // namespace tavro::linux_shell

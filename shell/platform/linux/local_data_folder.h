#pragma once

#include <filesystem>

namespace tavro::linux_shell {

// $XDG_DATA_HOME when it is an absolute path, else ~/.local/share: where Local AppData maps to.
std::filesystem::path local_data_folder();

}  // namespace tavro::linux_shell

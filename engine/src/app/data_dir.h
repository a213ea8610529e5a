#pragma once
#include <filesystem>
#include <string>

namespace tavro::app {

// Makes the data folder ready (created with user-only permissions when missing) and checks that
// it can be written. Empty on success, else a sentence saying what is wrong.
std::string prepareDataDir(const std::filesystem::path& dir);

}  // namespace tavro::app

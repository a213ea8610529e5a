#pragma once
#include <filesystem>
#include <string>

namespace tavro::app {

// Makes the data folder ready (created with user-only permissions when missing) and checks that
// it can be written. Empty on success, else a sentence saying what is wrong.
std::string prepareDataDir(const std::filesystem::path& dir);

// A data folder of its own under the system's temporary folder (user-only), removed with all it
// holds when this goes. Throws std::filesystem::filesystem_error when it cannot be made.
class ScratchDataDir {
  public:
    ScratchDataDir();
    ~ScratchDataDir();
    ScratchDataDir(const ScratchDataDir&) = delete;
    ScratchDataDir& operator=(const ScratchDataDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

}  // namespace tavro::app

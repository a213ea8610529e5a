#pragma once

#include <filesystem>
#include <functional>

#include "core/status.h"

namespace tavro {

// Hands a verified release file over to what installs it and restarts the client. Only ever
// given a file whose signature was checked.
class ReleaseInstaller {
  public:
    virtual ~ReleaseInstaller() = default;
    // Returns only on failure (success ends this process and starts the new version). An
    // installer that replaces the process calls `discard_download` once it no longer needs the
    // file, before the restart: a process replaced in place runs no destructor, and the download
    // (up to a gibibyte) would stay in the temporary folder.
    virtual Status install(const std::filesystem::path& verified_release,
                           const std::function<void()>& discard_download) = 0;
};

}  // namespace tavro

#pragma once

#include <filesystem>

#include "core/status.h"

namespace tavro {

// Hands a verified release file over to what installs it and restarts the client. Only ever
// given a file whose signature was checked.
class ReleaseInstaller {
  public:
    virtual ~ReleaseInstaller() = default;
    // Returns only on failure (success ends this process and starts the new version).
    virtual Status install(const std::filesystem::path& verified_release) = 0;
};

}  // namespace tavro

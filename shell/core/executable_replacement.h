#pragma once

#include <filesystem>
#include <functional>

#include "core/release_installer.h"

namespace tavro {

// The Linux hand-over. A Linux release is the new `tavro` executable itself (the interface is
// built into it), so installing it means: copy the verified file beside the running executable,
// make it executable, rename it over the old one (atomic: a crash leaves the old or the new
// program, never half of one), discard the download, then restart, which replaces this process
// with the new version.
// Without write access to the executable's folder the install fails and nothing changes.
class ExecutableReplacement final : public ReleaseInstaller {
  public:
    using Restart = std::function<Status(const std::filesystem::path& executable)>;

    explicit ExecutableReplacement(std::filesystem::path executable,
                                   Restart restart = exec_restart);
    Status install(const std::filesystem::path& verified_release,
                   const std::function<void()>& discard_download) override;

    // Replaces the whole process (every thread) with `executable`, started with no arguments.
    static Status exec_restart(const std::filesystem::path& executable);

  private:
    std::filesystem::path executable_;
    Restart restart_;
};

Status replace_file_atomically(const std::filesystem::path& source,
                               const std::filesystem::path& target);

}  // namespace tavro

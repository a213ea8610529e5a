#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

namespace tavro {

// The shell log: one shared object, a mutex around an optional open file. Without a file every
// line is dropped; a failed write is ignored.
class ShellLog {
  public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    // A log without a file: every line is dropped.
    ShellLog();
    // Appends to `file`, creating it if missing; without a file if it cannot be opened.
    explicit ShellLog(const std::filesystem::path& file,
                      Clock clock = std::chrono::system_clock::now);
    ~ShellLog();
    ShellLog(const ShellLog&) = delete;
    ShellLog& operator=(const ShellLog&) = delete;

    void write(std::string_view message);
    bool has_file() const;

    // For the fatal-signal handler only: writes without locking or allocating, on the file's
    // descriptor, since the crashing thread may hold the mutex. -1 without a file.
    int descriptor_for_crash() const noexcept { return descriptor_; }

  private:
    mutable std::mutex mutex_;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
    Clock clock_;
    int descriptor_ = -1;
};

}  // namespace tavro

#include "core/shell_log.h"

#include "core/log_line.h"

#ifdef _WIN32
#include <io.h>
#define TAVRO_FILENO _fileno
#else
#include <unistd.h>
#define TAVRO_FILENO fileno
#endif

namespace tavro {

ShellLog::ShellLog() : file_(nullptr, &std::fclose), clock_(std::chrono::system_clock::now) {}

ShellLog::ShellLog(const std::filesystem::path& file, Clock clock)
    : file_(std::fopen(file.string().c_str(), "ab"), &std::fclose), clock_(std::move(clock)) {
    if (file_) descriptor_ = TAVRO_FILENO(file_.get());
}

ShellLog::~ShellLog() = default;

void ShellLog::write(std::string_view message) {
    std::lock_guard lock(mutex_);
    if (!file_) return;
    const std::string line = log_line(clock_(), message);
    // One line at a time, flushed, so that a crash right after loses nothing already logged.
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fflush(file_.get());
}

bool ShellLog::has_file() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

}  // namespace tavro

/*
 * Installs a new version of the running program and starts it. The release is copied to a
 * temporary file beside the target, flushed, then renamed over it, so the target path holds either
 * the old file or the complete new one. Only after that is the download discarded and the restart
 * called.
 */
#include "core/executable_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace tavro {
namespace {

// Reads errno, so it has to be called before another system call can change it.
std::string reason(const std::string& what) { return what + ": " + std::strerror(errno); }

bool copy_all(int from, int to) {
    char buffer[1 << 16];
    while (true) {
        ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may accept only part of the buffer, so the loop goes on from what is done; both
        // calls are retried when a signal interrupts them.
        for (ssize_t done = 0; done < got;) {
            ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += put;
        }
    }
}

}  // namespace

Status replace_file_atomically(const std::filesystem::path& source,
                               const std::filesystem::path& target) {
    int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (from < 0) return Status::failure(reason("cannot read the verified release"));
    // In the target's own directory because rename cannot cross file systems. mkostemp replaces
    // the X characters in this string with the name it created.
    std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".new-XXXXXX")).string();
    int to = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (to < 0) {
        ::close(from);
        return Status::failure(reason("cannot write in " + target.parent_path().string()));
    }
    // mkostemp creates the file for its owner only, so the mode is widened to make it executable.
    // fsync comes before the rename, so the name never points to data not yet flushed.
    bool written = copy_all(from, to) && ::fchmod(to, 0755) == 0 && ::fsync(to) == 0;
    // Captured before the close calls below, which could overwrite errno.
    std::string error = written ? "" : reason("cannot write the new version");
    ::close(from);
    // close can report a late write error, which counts as a failure unless an earlier one is
    // already recorded.
    if (::close(to) != 0 && written) {
        written = false;
        error = reason("cannot write the new version");
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        error = reason("cannot replace " + target.string());
    }
    if (!written) {
        ::unlink(temporary.c_str());
        return Status::failure(error);
    }
    return {};
}

ExecutableReplacement::ExecutableReplacement(std::filesystem::path executable, Restart restart)
    : executable_(std::move(executable)), restart_(std::move(restart)) {}

Status ExecutableReplacement::install(const std::filesystem::path& verified_release,
                                      const std::function<void()>& discard_download) {
    if (Status replaced = replace_file_atomically(verified_release, executable_); !replaced.ok()) {
        return replaced;
    }
    // Runs only after a successful replacement, so a failed install keeps the download.
    if (discard_download) discard_download();
    return restart_(executable_);
}

Status ExecutableReplacement::exec_restart(const std::filesystem::path& executable) {
    std::string program = executable.string();
    char* const arguments[] = {program.data(), nullptr};
    ::execv(program.c_str(), arguments);
    // execv returns only when it fails; on success the new program has taken over this process.
    return Status::failure(reason("cannot start " + program));
}

}  // namespace tavro

/*
 * Gets a folder ready for the engine to write in, either a lasting one that is tested with a trial
 * file or a temporary one that lives as long as its object. The first way reports trouble as a
 * phrase to put after the folder's name, the second by throwing.
 */
#include "app/data_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavro::app {

namespace fs = std::filesystem;

std::string prepareDataDir(const fs::path& dir) {
    std::error_code ec;
    const bool existed = fs::exists(dir, ec);
    if (ec) return "cannot be read (" + ec.message() + ")";
    if (existed && !fs::is_directory(dir, ec)) return "is not a folder";
    if (!existed) {
        fs::create_directories(dir, ec);
        if (ec) return "cannot be created (" + ec.message() + ")";
        ::chmod(dir.c_str(), 0700);
    }
    const auto probe = (dir / ".write-probe").string();
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::string("cannot be written (") + std::strerror(errno) + ")";
    ::close(fd);
    ::unlink(probe.c_str());
    return "";
}

ScratchDataDir::ScratchDataDir() {
    auto pattern = (fs::temp_directory_path() / "tavro-engine-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))  // 0700
        throw fs::filesystem_error("cannot make a scratch folder", pattern,
                                   std::error_code(errno, std::generic_category()));
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    path_ = pattern;
}

ScratchDataDir::~ScratchDataDir() {
    std::error_code ec;
    // With ec a failed removal is not thrown, which in a destructor would end the program.
    fs::remove_all(path_, ec);
}

}  // namespace tavro::app

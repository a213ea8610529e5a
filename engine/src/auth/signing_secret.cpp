#include "auth/signing_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "auth/token_material.h"
#include "log/log.h"

namespace tavro::auth {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t minimumBytes = 32;

std::string readSecret(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    return secret;
}

bool syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The secret appears whole or not at all: written to a temporary file, made durable, then put
// under the final name (and the folder synced so that survives a crash too). A fresh secret is
// linked, never renamed, so of two engines starting at once the first wins and the second reads
// it; only an incomplete leftover is replaced.
void writeSecret(const fs::path& folder, const fs::path& file, bool replace) {
    const fs::path temporary = folder / ("signing-secret." + std::to_string(::getpid()) + ".tmp");
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw std::runtime_error("cannot create the token-signing secret in " + folder.string());
    const std::string fresh = newOpaqueToken(48);
    const bool written =
        ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
        ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    bool placed = false;
    if (written && closed) {
        if (replace)
            placed = ::rename(temporary.c_str(), file.c_str()) == 0;
        else
            placed = ::link(temporary.c_str(), file.c_str()) == 0 || errno == EEXIST;
    }
    std::error_code ignored;
    fs::remove(temporary, ignored);
    if (!placed || !syncFolder(folder))
        throw std::runtime_error("cannot write the token-signing secret in " + folder.string());
}

}  // namespace

std::string loadOrCreateSigningSecret(const fs::path& dataDir) {
    const fs::path folder = dataDir / "auth";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path file = folder / "signing-secret";
    std::error_code ec;
    if (!fs::exists(file, ec)) {
        writeSecret(folder, file, false);
    } else if (fs::is_regular_file(file, ec) && readSecret(file).size() < minimumBytes) {
        // Left by a crash of an earlier engine in the middle of its first start. A secret this
        // short was always refused, so no token was ever signed with it: replacing it loses
        // nothing, whereas refusing to start would lock the install out for good.
        log::warn("auth: the token-signing secret was incomplete; a new one was made");
        writeSecret(folder, file, true);
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    const std::string secret = readSecret(file);
    if (secret.size() < minimumBytes)
        throw std::runtime_error("the token-signing secret in " + folder.string() + " is damaged");
    return secret;
}

}  // namespace tavro::auth

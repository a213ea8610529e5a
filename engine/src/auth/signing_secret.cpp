#include "auth/signing_secret.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

#include "auth/token_material.h"

namespace tavro::auth {

namespace fs = std::filesystem;

std::string loadOrCreateSigningSecret(const fs::path& dataDir) {
    const fs::path folder = dataDir / "auth";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path file = folder / "signing-secret";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const std::string fresh = newOpaqueToken(48);
        const bool ok =
            ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
            ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            fs::remove(file);
            throw std::runtime_error("cannot write the token-signing secret in " + folder.string());
        }
    } else if (errno != EEXIST) {
        throw std::runtime_error("cannot create the token-signing secret in " + folder.string());
    }
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    std::ifstream in(file, std::ios::binary);
    std::string secret((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    if (secret.size() < 32)
        throw std::runtime_error("the token-signing secret in " + folder.string() + " is damaged");
    return secret;
}

}  // namespace tavro::auth

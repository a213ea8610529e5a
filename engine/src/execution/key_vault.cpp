/*
 * Seals and opens short texts with libsodium under a single key held in a file of the data folder.
 * Both directions go through key(), which on first use creates the file if needed, reads it,
 * checks its length and keeps it in memory. Losing or replacing that file makes everything sealed
 * under it unreadable, so the code prefers to throw over making a second key.
 */
#include "execution/key_vault.h"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <mutex>
#include <stdexcept>

namespace tavro::execution {

namespace fs = std::filesystem;

namespace {

// Shared by every vault in the process, not one per object: two vaults on the same folder would
// otherwise use the same temporary file name, which differs only by process id.
std::mutex keyMutex;

// A file that cannot be opened yields an empty vector, which the length check in key() turns into
// an error.
std::vector<unsigned char> readKey(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> key((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return key;
}

// Made whole or not at all: written to a temporary file, synced, then linked under the final
// name, so of two engines starting at once the first key wins and both use it.
void writeKey(const fs::path& folder, const fs::path& file) {
    const fs::path temporary = folder / ("key-vault." + std::to_string(::getpid()) + ".tmp");
    // O_TRUNC reuses a file left by an interrupted run, and O_NOFOLLOW refuses a symbolic link at
    // that name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create the key vault's key in " + folder.string());
    std::vector<unsigned char> fresh(crypto_secretbox_KEYBYTES);
    randombytes_buf(fresh.data(), fresh.size());
    // A short write counts as failure, and the sync comes before the link so that the final name
    // does not appear ahead of its contents.
    const bool written = ::write(fd, fresh.data(), fresh.size()) == static_cast<ssize_t>(fresh.size()) &&
                         ::fsync(fd) == 0;
    sodium_memzero(fresh.data(), fresh.size());
    const bool closed = ::close(fd) == 0;
    // link, unlike rename, fails when the target exists. EEXIST therefore means another engine's
    // key is in place, which is success and not something to overwrite.
    const bool placed = written && closed && (::link(temporary.c_str(), file.c_str()) == 0 || errno == EEXIST);
    std::error_code ignored;
    fs::remove(temporary, ignored);
    if (!placed) throw std::runtime_error("cannot write the key vault's key in " + folder.string());
}

}  // namespace

// The returned reference stays usable after the lock is released because key_ is filled once and
// not changed again.
const std::vector<unsigned char>& KeyVault::key() {
    std::lock_guard lock(keyMutex);
    if (!key_.empty()) return key_;
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
    const fs::path folder = dataDir_ / "execution";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    const fs::path file = folder / "key-vault.key";
    std::error_code ec;
    if (!fs::exists(file, ec)) writeKey(folder, file);
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    // Read back even when writeKey has just run, since another engine may have won and the file
    // then holds its key.
    auto read = readKey(file);
    if (read.size() != crypto_secretbox_KEYBYTES)
        throw std::runtime_error("the key vault's key in " + folder.string() + " is damaged");
    key_ = std::move(read);
    return key_;
}

// The box is longer than the text by the authentication tag: 10 bytes of text give 26. A fresh
// random nonce is drawn per call and returned with the box, as open needs both.
KeyVault::Sealed KeyVault::seal(const std::string& plain) {
    const auto& k = key();
    Sealed s{std::vector<unsigned char>(crypto_secretbox_NONCEBYTES),
             std::vector<unsigned char>(plain.size() + crypto_secretbox_MACBYTES)};
    randombytes_buf(s.nonce.data(), s.nonce.size());
    crypto_secretbox_easy(s.box.data(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                          s.nonce.data(), k.data());
    return s;
}

std::optional<std::string> KeyVault::open(const Sealed& s) {
    const auto& k = key();
    // Checked before the subtraction below, which is unsigned and would wrap to a huge size for a
    // box shorter than the tag. A box of exactly the tag's length opens to an empty text.
    if (s.nonce.size() != crypto_secretbox_NONCEBYTES || s.box.size() < crypto_secretbox_MACBYTES)
        return std::nullopt;
    std::string plain(s.box.size() - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), s.box.data(), s.box.size(),
                                   s.nonce.data(), k.data()) != 0)
        return std::nullopt;
    return plain;
}

}  // namespace tavro::execution

/*
 * Hashes and verifies passwords with libsodium and checks new ones against the rules. Hashing and
 * verifying both hold a `HashSlot` from one process-wide semaphore, so callers block while all
 * slots are taken. The same class keeps the running count and its peak.
 */
#include "auth/password.h"

#include <sodium.h>

#include <atomic>
#include <semaphore>
#include <stdexcept>

namespace tavro::auth {

namespace {
constexpr std::string_view symbols = "!@#$%^&*()_+-=[]{};'\\:\"|<>?,./`~";

std::counting_semaphore<concurrentPasswordHashes> hashSlots(concurrentPasswordHashes);
std::atomic<int> running{0};
std::atomic<int> peak{0};

// Holds one of the hashing slots for the life of a hash.
class HashSlot {
  public:
    HashSlot() {
        hashSlots.acquire();
        const int now = ++running;
        int seen = peak.load();
        // A failed exchange reloads `seen`, so the loop ends when this count is stored or another
        // thread has recorded one at least as high.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
    }
    ~HashSlot() {
        // The count drops before the slot is freed; the other order could let the next holder push
        // the peak above the limit.
        --running;
        hashSlots.release();
    }
    HashSlot(const HashSlot&) = delete;
    HashSlot& operator=(const HashSlot&) = delete;
};

std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    // UTF-8 continuation bytes look like 10xxxxxx and are skipped, so a two-byte "é" counts once.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

std::string hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    const HashSlot slot;
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool passwordMatches(std::string_view storedHash, std::string_view password) {
    // An account without a password never matches, and a text too long to fit libsodium's format
    // with its NUL is refused before taking a slot.
    if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string stored(storedHash);
    const HashSlot slot;
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

void passwordCheckWithoutAccount(std::string_view password) {
    // Made once, with the same cost parameters as every stored hash.
    static const std::string dummy = hashPassword("no account has this password");
    (void)passwordMatches(dummy, password);
}

int passwordHashesPeak() { return peak.load(); }

std::vector<std::string> passwordWeaknesses(std::string_view password) {
    std::vector<std::string> reasons;
    // The upper limit counts bytes and the lower one code points: twelve "é" are 24 bytes and pass
    // both.
    if (password.size() > 72 || codePoints(password) < 12) reasons.emplace_back("length");
    bool lower = false, upper = false, digit = false, symbol = false;
    for (char c : password) {
        lower |= c >= 'a' && c <= 'z';
        upper |= c >= 'A' && c <= 'Z';
        digit |= c >= '0' && c <= '9';
        symbol |= symbols.find(c) != std::string_view::npos;
    }
    if (!(lower && upper && digit && symbol)) reasons.emplace_back("characters");
    return reasons;
}

}  // namespace tavro::auth

#include "auth/password.h"

#include <sodium.h>

#include <stdexcept>

namespace tavro::auth {

namespace {
constexpr std::string_view symbols = "!@#$%^&*()_+-=[]{};'\\:\"|<>?,./`~";

std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

std::string hashPassword(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    return out;
}

bool passwordMatches(std::string_view storedHash, std::string_view password) {
    if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
    const std::string stored(storedHash);
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::vector<std::string> passwordWeaknesses(std::string_view password) {
    std::vector<std::string> reasons;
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

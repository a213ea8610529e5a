/*
 * Recognises pictures by their leading bytes, and makes and checks expiring tokens for object
 * paths. A token is the expiry in seconds, a dot and a base64url HMAC-SHA256 over a fixed prefix,
 * the path and that expiry. Signing and checking must build the same message byte for byte, so a
 * change to one belongs in the other too.
 */
#include "auth/avatar_storage.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "auth/base64url.h"

namespace tavro::auth {

std::optional<std::string> sniffImageType(std::string_view b) {
    if (b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
        static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF)
        return "image/jpeg";
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8))
        return "image/png";
    // Bytes 4 to 7 of a RIFF file hold its size, which varies, so they are left out of the test.
    if (b.size() >= 12 && b.substr(0, 4) == "RIFF" && b.substr(8, 4) == "WEBP") return "image/webp";
    return std::nullopt;
}

namespace {
std::string mac(std::string_view key, const std::string& message) {
    unsigned char d[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), d, &n);
    return base64urlEncode(std::string_view(reinterpret_cast<const char*>(d), n));
}
}  // namespace

std::string signObjectToken(std::string_view key, const std::string& objectPath,
                            std::int64_t expiresAtSeconds) {
    const std::string expiry = std::to_string(expiresAtSeconds);
    return expiry + "." + mac(key, "storage\n" + objectPath + "\n" + expiry);
}

bool objectTokenValid(std::string_view key, const std::string& objectPath, std::string_view token,
                      std::int64_t nowSeconds) {
    const auto dot = token.find('.');
    // At most 12 digits reach `std::stoll`, which keeps the value well inside its range.
    if (dot == std::string_view::npos || dot == 0 || dot > 12) return false;
    const std::string expiry(token.substr(0, dot));
    for (char c : expiry)
        if (c < '0' || c > '9') return false;
    if (std::stoll(expiry) <= nowSeconds) return false;
    const std::string expected = mac(key, "storage\n" + objectPath + "\n" + expiry);
    const std::string_view given = token.substr(dot + 1);
    // Sizes are compared first because `CRYPTO_memcmp` reads the same number of bytes from both
    // sides.
    return given.size() == expected.size() &&
           CRYPTO_memcmp(given.data(), expected.data(), expected.size()) == 0;
}

}  // namespace tavro::auth

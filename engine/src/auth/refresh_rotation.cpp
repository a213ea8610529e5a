/*
 * Derives a refresh token's successor with HMAC-SHA256 and decides from a token's revocation time
 * what presenting it leads to. The same key and token give the same successor, so it can be
 * computed again instead of looked up.
 */
#include "auth/refresh_rotation.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "auth/base64url.h"

namespace tavro::auth {

std::string refreshSuccessor(std::string_view key, std::string_view token) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(token.data()), token.size(), digest, &len);
    return base64urlEncode(std::string(reinterpret_cast<const char*>(digest), len));
}

RefreshVerdict judgeRefresh(std::optional<std::int64_t> revokedAtMs, std::int64_t nowMs,
                            std::int64_t reuseIntervalMs) {
    if (!revokedAtMs) return RefreshVerdict::rotate;
    const std::int64_t age = nowMs - *revokedAtMs;
    // Both ends count: with the default interval, an age of 10000 ms is rotateLive and 10001 is
    // replay, as is a negative age after a clock step back.
    return age >= 0 && age <= reuseIntervalMs ? RefreshVerdict::rotateLive : RefreshVerdict::replay;
}

}  // namespace tavro::auth

/*
 * Makes six-digit codes, hashes them under a key and judges attempts. Purpose and address are part
 * of the hashed message, so a code issued for one does not match for another. Judging returns a
 * verdict and changes nothing itself.
 */
#include "auth/one_time_code.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <sodium.h>

#include <cstdio>

namespace tavro::auth {

std::string newOneTimeCode() {
    char out[8];
    // The draw runs evenly from 0 to 999999 and is padded with zeros, so 42 becomes "000042".
    std::snprintf(out, sizeof out, "%06u", static_cast<unsigned>(randombytes_uniform(1000000)));
    return out;
}

bool oneTimeCodeWellFormed(std::string_view code) {
    if (code.size() != 6) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string oneTimeCodeHash(std::string_view key, std::string_view purpose, std::string_view email,
                            std::string_view code) {
    std::string message;
    message.append("otp\n").append(purpose).append("\n").append(email).append("\n").append(code);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest, &len);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

CodeVerdict judgeOneTimeCode(const StoredCode& stored, std::string_view candidateHash,
                             std::int64_t nowMs, const OneTimeCodePolicy& policy) {
    // Expiry and the attempt limit come before the comparison, so even the right code is refused
    // once either is reached.
    if (nowMs >= stored.expiresAtMs) return CodeVerdict::expired;
    if (stored.attempts >= policy.maxAttempts) return CodeVerdict::exhausted;
    if (candidateHash.size() == stored.hash.size() &&
        CRYPTO_memcmp(candidateHash.data(), stored.hash.data(), stored.hash.size()) == 0)
        return CodeVerdict::accepted;
    // The current failure is counted in: with a limit of 5, three earlier failures give `wrong`
    // and four give `exhausted`.
    return stored.attempts + 1 >= policy.maxAttempts ? CodeVerdict::exhausted : CodeVerdict::wrong;
}

}  // namespace tavro::auth

#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tavro::auth {

// E-mail one-time codes: six digits, short-lived, a few attempts. Only a keyed hash is stored, so a
// copy of the database does not reveal a live code (a plain hash of six digits would).
struct OneTimeCodePolicy {
    std::int64_t lifetimeMs = 10 * 60 * 1000;
    int maxAttempts = 5;
};

struct StoredCode {
    std::string hash;
    std::int64_t expiresAtMs = 0;
    int attempts = 0;  // failed attempts so far
};

enum class CodeVerdict { accepted, wrong, expired, exhausted };

std::string newOneTimeCode();
bool oneTimeCodeWellFormed(std::string_view code);
std::string oneTimeCodeHash(std::string_view key, std::string_view purpose, std::string_view email,
                            std::string_view code);
// Judges one attempt. The caller counts a `wrong` verdict and forgets the code on any other.
CodeVerdict judgeOneTimeCode(const StoredCode& stored, std::string_view candidateHash,
                             std::int64_t nowMs, const OneTimeCodePolicy& policy);

}  // namespace tavro::auth

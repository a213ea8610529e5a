/*
 * Checks that a sign-in code is being exchanged by the party that started the flow. pkceMatches
 * validates the shape of both strings, hashes the verifier with SHA-256, encodes the digest as
 * base64url and compares the result with the given challenge.
 */
#include "auth/pkce.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

#include "auth/base64url.h"

namespace tavro::auth {

namespace {
bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}
}  // namespace

std::string pkceS256Challenge(std::string_view verifier) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest);
    return base64urlEncode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

bool pkceVerifierValid(std::string_view verifier) {
    if (verifier.size() < 43 || verifier.size() > 128) return false;
    for (char c : verifier)
        if (!unreserved(c)) return false;
    return true;
}

bool pkceChallengeValid(std::string_view challenge) {
    if (challenge.size() != 43) return false;
    for (char c : challenge)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_'))
            return false;
    return true;
}

bool pkceMatches(std::string_view verifier, std::string_view challenge) {
    if (!pkceVerifierValid(verifier) || !pkceChallengeValid(challenge)) return false;
    const std::string computed = pkceS256Challenge(verifier);
    // Both shape checks must come first: 32 digest bytes give 43 unpadded base64url characters
    // (256 bits / 6, rounded up), so a 43-character challenge covers the whole length read here.
    // CRYPTO_memcmp takes the same time wherever the strings differ.
    return CRYPTO_memcmp(computed.data(), challenge.data(), computed.size()) == 0;
}

}  // namespace tavro::auth

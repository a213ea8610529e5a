/*
 * Makes random identifiers and tokens from libsodium's generator, and hashes text with SHA-256
 * into 64 lowercase hex digits.
 */
#include "auth/token_material.h"

#include <openssl/sha.h>
#include <sodium.h>

#include <cstdio>
#include <vector>

#include "auth/base64url.h"

namespace tavro::auth {

std::string newUuid() {
    unsigned char b[16];
    randombytes_buf(b, sizeof b);
    // Sets the version 4 and variant bits, leaving 122 random ones: the third group then starts
    // with 4 and the fourth with 8, 9, a or b.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the final zero.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

std::string newOpaqueToken(std::size_t bytes) {
    std::vector<unsigned char> b(bytes);
    randombytes_buf(b.data(), b.size());
    return base64urlEncode(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

std::string sha256Hex(std::string_view text) {
    unsigned char d[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), d);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * sizeof d);
    for (unsigned char c : d) {
        // High half first: 0xaf gives "a", then "f".
        out.push_back(hex[c >> 4]);
        out.push_back(hex[c & 15]);
    }
    return out;
}

}  // namespace tavro::auth

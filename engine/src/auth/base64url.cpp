/*
 * Converts between bytes and unpadded base64url through OpenSSL's block coder, which works on the
 * standard padded alphabet. Encoding swaps the two differing characters and drops the padding
 * afterwards; decoding restores both beforehand.
 */
#include "auth/base64url.h"

#include <openssl/evp.h>

#include <vector>

namespace tavro::auth {

std::string base64urlEncode(std::string_view bytes) {
    // Four characters for each started group of three bytes, plus the NUL that `EVP_EncodeBlock`
    // appends: 4 bytes need 8 + 1.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()),
                                  static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=') out.pop_back();
    for (char& c : out) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    return out;
}

std::optional<std::string> base64urlDecode(std::string_view text) {
    // A single leftover character carries 6 bits, too few for a byte.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string padded;
    padded.reserve(text.size() + 3);
    for (char c : text) {
        if (c == '-')
            padded.push_back('+');
        else if (c == '_')
            padded.push_back('/');
        else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            padded.push_back(c);
        else
            return std::nullopt;
    }
    const std::size_t pad = (4 - padded.size() % 4) % 4;
    padded.append(pad, '=');
    std::vector<unsigned char> out(padded.size() / 4 * 3 + 1);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(padded.data()),
                                  static_cast<int>(padded.size()));
    if (n < 0) return std::nullopt;
    // The decoder counts padding as zero bytes: "TQ" is padded to "TQ==", gives n = 3, and 3 - 2
    // leaves one byte.
    return std::string(reinterpret_cast<const char*>(out.data()),
                       static_cast<std::size_t>(n) - pad);
}

}  // namespace tavro::auth

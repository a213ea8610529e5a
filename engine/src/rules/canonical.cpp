/*
 * Serialises a rule set to one fixed spelling and hashes that text, so that rules can be compared
 * by their fingerprints. A recursive writer spells objects, arrays and numbers itself and leaves
 * the other values to nlohmann's own dump. A change to the bytes written here changes the
 * fingerprint of unchanged rules.
 */
#include "rules/canonical.h"

#include <openssl/evp.h>

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "rules/number_text.h"

namespace tavro::rules {
namespace {

// Appends to `out` as it descends: {"b": [1, 2.0], "a": true} becomes {"a":true,"b":[1,2]}.
void write(const nlohmann::json& value, std::string& out) {
    switch (value.type()) {
        case nlohmann::json::value_t::object: {
            // nlohmann's objects are std::map: iteration is already in byte order of the keys.
            out += '{';
            bool first = true;
            for (const auto& [key, member] : value.items()) {
                if (!first) out += ',';
                first = false;
                // Keys are escaped just as string values are below: UTF-8 stays unescaped, and
                // invalid bytes are replaced where the default handler would throw.
                out += nlohmann::json(key).dump(-1, ' ', false,
                                                nlohmann::json::error_handler_t::replace);
                out += ':';
                write(member, out);
            }
            out += '}';
            return;
        }
        case nlohmann::json::value_t::array: {
            out += '[';
            for (std::size_t i = 0; i < value.size(); ++i) {
                if (i) out += ',';
                write(value[i], out);
            }
            out += ']';
            return;
        }
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: {
            const auto decimal = decimalText(value);
            out += decimal ? decimal->text : "null";  // JSON has no spelling for infinities either
            return;
        }
        default:
            out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
}

}  // namespace

std::string canonicalJson(const nlohmann::json& rules) {
    std::string out;
    write(rules, out);
    return out;
}

std::string fingerprint(const nlohmann::json& rules) {
    const std::string text = canonicalJson(rules);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest returns 1 on success and sets `length`, 32 bytes for SHA-256, hence 64 characters
    // of text.
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("rules: SHA-256 unavailable");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        // High half first: byte 0xA7 gives "a7".
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 0x0F];
    }
    return hex;
}

}  // namespace tavro::rules

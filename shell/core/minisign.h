#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "core/status.h"

namespace tavro::minisign {

// A release's public key. The build profile holds it as releases are published with it: the
// base64 of the whole minisign .pub file (its comment line and its key line).
struct PublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};
};

// A .minisig file: the signature of the file (Ed25519 over the file, "Ed", or over its
// BLAKE2b-512 digest, "ED"), the trusted comment and the global signature binding the two.
struct Signature {
    bool prehashed = false;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

template <typename T>
using Parsed = std::variant<T, std::string>;  // the value, or why it was refused

Parsed<PublicKey> parse_public_key_base64(std::string_view base64_of_pub_file);
Parsed<PublicKey> parse_public_key_line(std::string_view key_line);
Parsed<Signature> parse_signature(std::string_view minisig_text);

// Checks the file's signature and the trusted comment's against the key. Streams the file for a
// prehashed signature; a legacy one reads it whole, so it is held to max_legacy_bytes.
Status verify_file(const std::filesystem::path& file, const Signature& signature,
                   const PublicKey& key, std::uintmax_t max_legacy_bytes = 64u << 20);

// Standard base64 (with padding), as minisign writes it; nullopt for anything else.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace tavro::minisign

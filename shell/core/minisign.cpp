/*
 * Parses minisign keys and signatures and checks a downloaded file against them with libsodium.
 * The parsers check line count, prefixes and decoded lengths before copying any field, so a parsed
 * value has every field filled. verify_file then compares key ids, checks the signature over the
 * file or its digest, and last the global signature over the trusted comment. Until it succeeds,
 * nothing in a parsed Signature, including its comment, has been proved.
 */
#include "core/minisign.h"

#include <sodium.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace tavro::minisign {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
// The trailing blank belongs to the prefix, so the stored comment starts right after it; the
// global signature covers those exact bytes.
constexpr std::string_view kTrusted = "trusted comment: ";

bool sodium_ready() {
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. The static runs it once, even with several threads.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

std::string_view trim_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return line;
}

// Splits into lines, tolerating a final line feed and CRLF.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // A final line feed leaves the text empty and adds no extra line, but a blank line in between
    // counts and upsets the callers' line counts. The views point into the caller's text, which
    // must outlive them.
    while (!text.empty()) {
        auto end = text.find('\n');
        lines.push_back(trim_line_end(text.substr(0, end)));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    if (!sodium_ready()) return std::nullopt;
    // Four characters give three bytes, and the extra 3 cover a remainder: 56 characters get 45
    // bytes of room, of which a key line uses 42.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    // When given an end pointer, libsodium reports where it stopped instead of failing on trailing
    // characters, hence the comparison with the end of the text.
    const char* end = nullptr;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                          text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

Parsed<PublicKey> parse_public_key_line(std::string_view key_line) {
    auto raw = decode_base64(key_line);
    // 42 bytes are 2 of algorithm, 8 of key id and 32 of key.
    if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) {
        return std::string("the update public key is not a minisign key");
    }
    PublicKey key;
    std::memcpy(key.key_id.data(), raw->data() + 2, 8);
    std::memcpy(key.key.data(), raw->data() + 10, 32);
    return key;
}

// Base64 is undone twice: here for the whole .pub file, then for the key line inside it.
Parsed<PublicKey> parse_public_key_base64(std::string_view base64_of_pub_file) {
    auto text = decode_base64(base64_of_pub_file);
    if (!text) return std::string("the update public key is not base64");
    auto lines = lines_of(*text);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrusted)) {
        return std::string("the update public key is not a minisign key");
    }
    return parse_public_key_line(lines[1]);
}

Parsed<Signature> parse_signature(std::string_view minisig_text) {
    const std::string refused = "the signature is not a minisign signature";
    auto lines = lines_of(minisig_text);
    if (lines.size() != 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
        return refused;
    }
    auto raw = decode_base64(lines[1]);
    auto global = decode_base64(lines[3]);
    // 74 bytes are 2 of algorithm, 8 of key id and 64 of signature; the global signature is a bare
    // 64.
    if (!raw || raw->size() != 74 || !global || global->size() != 64) return refused;
    Signature sig;
    if (raw->compare(0, 2, "ED") == 0) {
        sig.prehashed = true;
    } else if (raw->compare(0, 2, "Ed") != 0) {
        return std::string("the signature's algorithm is unknown");
    }
    std::memcpy(sig.key_id.data(), raw->data() + 2, 8);
    std::memcpy(sig.signature.data(), raw->data() + 10, 64);
    sig.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    std::memcpy(sig.global_signature.data(), global->data(), 64);
    return sig;
}

Status verify_file(const std::filesystem::path& file, const Signature& signature,
                   const PublicKey& key, std::uintmax_t max_legacy_bytes) {
    if (!sodium_ready()) return Status::failure("the signature library cannot start");
    // The id only gives a clearer message for a wrong key; the proof is the signature check below.
    if (signature.key_id != key.key_id) {
        return Status::failure("the file is signed with another key");
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) return Status::failure("the downloaded file cannot be read");

    std::vector<unsigned char> message;
    if (signature.prehashed) {
        crypto_generichash_state state;
        crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
        std::vector<char> chunk(1 << 16);
        // The last short read fails but still delivers bytes, so gcount keeps the loop going:
        // 70000 bytes arrive as 65536 and then 4464.
        while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) ||
               in.gcount() > 0) {
            crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(chunk.data()),
                                      static_cast<unsigned long long>(in.gcount()));
        }
        message.resize(crypto_generichash_BYTES_MAX);
        crypto_generichash_final(&state, message.data(), message.size());
    } else {
        std::error_code error;
        auto size = std::filesystem::file_size(file, error);
        if (error || size > max_legacy_bytes) {
            return Status::failure("the file is too large for its signature's algorithm");
        }
        message.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Reaching the end of the file does not set the bad bit, so this catches real read errors,
    // after which the digest would cover only part of the file.
    if (in.bad()) return Status::failure("the downloaded file cannot be read");

    if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                    key.key.data()) != 0) {
        return Status::failure("the signature does not match the file");
    }
    // The signed bytes are the 64 of the file signature followed by the trusted comment, in that
    // order. This ties the comment to this one signature, so it cannot be edited or moved to
    // another.
    std::vector<unsigned char> global(signature.signature.begin(), signature.signature.end());
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0) {
        return Status::failure("the signature's trusted comment does not match");
    }
    return {};
}

}  // namespace tavro::minisign

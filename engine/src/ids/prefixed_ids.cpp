/*
 * Makes and checks ids built from a short prefix and random hexadecimal digits. Each kind has a
 * maker and a checker that share one prefix, and both go through the same two helpers, so what a
 * maker returns passes its checker.
 */
#include "ids/prefixed_ids.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace tavro::ids {
namespace {

// 64 random bits, drawn as 8 bytes that give two digits each.
constexpr std::size_t kHexDigits = 16;

std::string newId(std::string_view prefix) {
    unsigned char bytes[kHexDigits / 2];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("ids: no random source");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id(prefix);
    for (unsigned char b : bytes) {
        // High half first: byte 0xAF becomes "af".
        id += kHex[b >> 4];
        id += kHex[b & 0x0F];
    }
    return id;
}

bool isId(std::string_view prefix, std::string_view text) {
    // The exact length rules out trailing text: a strategy id has 3 + 16 = 19 characters.
    if (text.size() != prefix.size() + kHexDigits || !text.starts_with(prefix)) return false;
    for (char c : text.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

}  // namespace

std::string newStrategyId() { return newId("st_"); }
bool isStrategyId(std::string_view text) { return isId("st_", text); }
std::string newFileId() { return newId("fi_"); }
bool isFileId(std::string_view text) { return isId("fi_", text); }
std::string newRunId() { return newId("bt_"); }
bool isRunId(std::string_view text) { return isId("bt_", text); }
std::string newLiveRunId() { return newId("lv_"); }
bool isLiveRunId(std::string_view text) { return isId("lv_", text); }

}  // namespace tavro::ids

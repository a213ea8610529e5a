/*
 * Draws random ids for records and fields through OpenSSL and checks the shape of a record id; the
 * digits come from one shared helper, which throws when no random bytes are to be had.
 */
#include "journal/journal_ids.h"

#include <openssl/rand.h>

#include <stdexcept>

namespace tavro::journal {
namespace {

// bytesCount must not exceed the 16 bytes of the buffer. Each byte gives two digits, high half
// first: 0x3A becomes "3a".
std::string hex(std::size_t bytesCount) {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, static_cast<int>(bytesCount)) != 1)
        throw std::runtime_error("journal: no random source");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < bytesCount; ++i) {
        out += kHex[bytes[i] >> 4];
        out += kHex[bytes[i] & 0x0F];
    }
    return out;
}

}  // namespace

std::string newJournalId(std::string_view prefix) { return std::string(prefix) + hex(8); }

bool isJournalId(std::string_view prefix, std::string_view text) {
    if (text.size() != prefix.size() + 16 || !text.starts_with(prefix)) return false;
    for (char c : text.substr(prefix.size()))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

std::string newFieldId() { return "f" + hex(4); }

}  // namespace tavro::journal

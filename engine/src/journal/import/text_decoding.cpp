/*
 * Converts the bytes of a text file to UTF-8 and reports which encoding they were read as.
 * decodeText looks for a byte order mark first, then tests for valid UTF-8, and falls back to
 * Windows-1252. The two converters produce code points and share appendUtf8 to write them.
 */
#include "journal/import/text_decoding.h"

#include <cstdint>

namespace tavro::journal::import {
namespace {

// Each range adds a continuation byte of six bits: U+00E9 is written C3 A9. The caller must not
// pass surrogates, which would be encoded as they stand.
void appendUtf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string fromUtf16(std::string_view bytes, bool little) {
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) -> std::uint32_t {
        const auto a = static_cast<unsigned char>(bytes[i]),
                   b = static_cast<unsigned char>(bytes[i + 1]);
        return little ? (b << 8 | a) : (a << 8 | b);
    };
    // Stops at the last full pair, so an odd final byte is ignored.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        std::uint32_t u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            const auto low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step over
                // the low half adds to the loop's own.
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000) u = 0xFFFD;  // a lone surrogate
        appendUtf8(out, u);
    }
    return out;
}

// Windows-1252's 0x80-0x9F; the rest of the byte range is Latin-1.
constexpr std::uint16_t kHigh[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string fromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (unsigned char c : bytes) {
        // 0x80 takes entry 0 of the table, the euro sign; from 0xA0 up the byte is already the
        // code point.
        if (c < 0x80)
            out += static_cast<char>(c);
        else if (c < 0xA0)
            appendUtf8(out, kHigh[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

}  // namespace

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        // `n` is the number of continuation bytes the lead byte announces, or -1 if it cannot
        // start a character.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // C0 and C1 could only start overlong forms. The last test refuses a sequence cut off by
        // the end of the text.
        if (n < 0 || (n == 1 && c < 0xC2) || (n > 0 && i + n >= s.size())) return false;
        std::uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // Refuses overlong forms, encoded surrogates and anything above U+10FFFF.
        if ((n == 2 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
            (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += n + 1;
    }
    return true;
}

// The order matters: Windows-1252 accepts any bytes, so it has to come last. Plain ASCII and empty
// input pass the validity test and are reported as UTF-8.
DecodedText decodeText(std::string_view b) {
    if (b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF")
        return {std::string(b.substr(3)), Encoding::utf8};
    if (b.size() >= 2 && b.substr(0, 2) == "\xFF\xFE")
        return {fromUtf16(b.substr(2), true), Encoding::utf16le};
    if (b.size() >= 2 && b.substr(0, 2) == "\xFE\xFF")
        return {fromUtf16(b.substr(2), false), Encoding::utf16be};
    if (isValidUtf8(b)) return {std::string(b), Encoding::utf8};
    return {fromWindows1252(b), Encoding::windows1252};
}

}  // namespace tavro::journal::import

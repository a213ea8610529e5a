/*
 * Reads and writes name/value text in form encoding. decode_form cuts the text into pairs while it
 * is still escaped and decodes each name and value afterwards, so an escaped "&" or "=" inside a
 * value cannot split it. encode_form works the other way and escapes both halves before joining
 * them.
 */
#include "core/form_encoding.h"

namespace tavro {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Damaged escapes stay as they are: "%41" becomes "A", while "100%" and "%zz" come out unchanged.
// The result is raw bytes and need not be valid UTF-8.
std::string decode_component(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
                   hex_value(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

void encode_component(std::string_view text, std::string& out) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char c : text) {
        // Unsigned, because a byte such as 0xC3 would otherwise be negative and b >> 4 would index
        // outside kHex.
        auto b = static_cast<unsigned char>(c);
        bool keep = (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                    b == '*' || b == '-' || b == '.' || b == '_';
        if (keep) {
            out += c;
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0f];
        }
    }
}

}  // namespace

FormPairs decode_form(std::string_view text) {
    FormPairs pairs;
    while (!text.empty()) {
        auto amp = text.find('&');
        std::string_view piece = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        // Skips the empty pieces from "&&" or a leading "&"; a piece without "=" still counts, as
        // a name with an empty value.
        if (piece.empty()) continue;
        auto eq = piece.find('=');
        std::string_view name = piece.substr(0, eq);
        std::string_view value =
            eq == std::string_view::npos ? std::string_view{} : piece.substr(eq + 1);
        pairs.emplace_back(decode_component(name), decode_component(value));
    }
    return pairs;
}

std::string encode_form(const FormPairs& pairs) {
    std::string out;
    for (const auto& [name, value] : pairs) {
        // The first pair always leaves at least its "=" in out, so this test is right even when
        // its name and value are empty.
        if (!out.empty()) out += '&';
        encode_component(name, out);
        out += '=';
        encode_component(value, out);
    }
    return out;
}

}  // namespace tavro

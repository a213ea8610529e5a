/*
 * Splits French text into folded tokens, sentences and parts, and maps tokens back to the words as
 * typed. UTF-8 is decoded one code point at a time and letters lose case and accents, so other
 * code can compare them with plain ASCII words. Tokens and pieces hold byte offsets, end excluded,
 * and these make sense just for the string they were cut from. A sentence piece is in turn the
 * input for the cut into parts, at commas and linking words.
 */
#include "strategies/agent/french_text.h"

#include <cstdint>

namespace tavro::agent {
namespace {

// A code point and its length in bytes; broken UTF-8 reads as one separator byte.
std::pair<std::uint32_t, std::size_t> next(std::string_view s, std::size_t i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) return {c, 1};
    // The lead byte gives the length. A stray continuation byte gets 1 and, like a sequence cut
    // short by the end of the text, is read as the replacement character.
    const std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    if (n == 1 || i + n > s.size()) return {0xFFFD, 1};
    // The mask keeps the payload bits of the lead byte. For "é", bytes C3 A9 in hex, C3 leaves 3;
    // shifted by six bits and joined with 29 it gives E9.
    std::uint32_t cp = c & (0x3F >> (n - 1));
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return {cp, n};
}

// The folded letters of a code point, or empty for anything that is not a letter.
std::string_view foldLetter(std::uint32_t cp) {
    if (cp >= 'a' && cp <= 'z') {
        // The returned view points into static storage, so it stays valid after the call.
        static const char* letters = "abcdefghijklmnopqrstuvwxyz";
        return {letters + (cp - 'a'), 1};
    }
    if (cp >= 'A' && cp <= 'Z') return foldLetter(cp - 'A' + 'a');
    switch (cp) {
        case 0xE0:
        case 0xE2:
        case 0xE4:
        case 0xC0:
        case 0xC2:
        case 0xC4:
            return "a";
        case 0xE9:
        case 0xE8:
        case 0xEA:
        case 0xEB:
        case 0xC9:
        case 0xC8:
        case 0xCA:
        case 0xCB:
            return "e";
        case 0xEE:
        case 0xEF:
        case 0xCE:
        case 0xCF:
            return "i";
        case 0xF4:
        case 0xF6:
        case 0xD4:
        case 0xD6:
            return "o";
        case 0xF9:
        case 0xFB:
        case 0xFC:
        case 0xD9:
        case 0xDB:
        case 0xDC:
            return "u";
        case 0xE7:
        case 0xC7:
            return "c";
        case 0x153:
        case 0x152:
            // One sign becomes two letters; token offsets count source bytes, not folded letters.
            return "oe";
        case 0xE6:
        case 0xC6:
            return "ae";
        default:
            return {};
    }
}

bool digit(std::uint32_t cp) { return cp >= '0' && cp <= '9'; }

}  // namespace

std::vector<Token> tokenize(std::string_view s) {
    std::vector<Token> out;
    std::size_t i = 0;
    bool spaced = true;
    auto push = [&](std::string text, bool number, std::size_t b, std::size_t e) {
        // A token is attached when no separator came since the previous one: in "RSI(14)" all but
        // "rsi" are, while in "l'or" the apostrophe leaves "or" unattached.
        out.push_back({std::move(text), number, b, e, !spaced});
        spaced = false;
    };
    while (i < s.size()) {
        const auto [cp, n] = next(s, i);
        if (digit(cp)) {
            std::size_t j = i;
            std::string number;
            while (j < s.size() && digit(static_cast<unsigned char>(s[j]))) number += s[j++];
            // A decimal comma or point between digits belongs to the number.
            if (j + 1 < s.size() && (s[j] == ',' || s[j] == '.') &&
                digit(static_cast<unsigned char>(s[j + 1]))) {
                // The number is stored with a point whatever was typed, "0,5" becoming "0.5",
                // because numberJson parses this text as JSON.
                number += '.';
                ++j;
                while (j < s.size() && digit(static_cast<unsigned char>(s[j]))) number += s[j++];
            }
            push(number, true, i, j);
            i = j;
            continue;
        }
        if (!foldLetter(cp).empty()) {
            std::size_t j = i;
            std::string word;
            while (j < s.size()) {
                const auto [c2, n2] = next(s, j);
                const auto f = foldLetter(c2);
                if (f.empty()) break;
                word += f;
                j += n2;
            }
            push(word, false, i, j);
            i = j;
            continue;
        }
        std::string symbol;
        std::size_t len = n;
        if (cp == '<' || cp == '>') {
            symbol = std::string(1, static_cast<char>(cp));
            if (i + 1 < s.size() && s[i + 1] == '=') {
                symbol += '=';
                len = 2;
            }
        } else if (cp == 0x2265) {
            symbol = ">=";
        } else if (cp == 0x2264) {
            symbol = "<=";
        } else if (cp == '%') {
            symbol = "%";
        } else if (cp == 0xD7 || cp == '*') {
            // "2×ATR" and "2*ATR" thus give the same token texts as "2 x ATR".
            symbol = "x";
        } else if (cp == '(' || cp == ')' || cp == ':' || cp == '/') {
            symbol = std::string(1, static_cast<char>(cp));
        }
        if (!symbol.empty())
            push(symbol, false, i, i + len);
        else
            spaced = true;
        i += len;
    }
    return out;
}

std::string span(std::string_view text, const std::vector<Token>& tokens, std::size_t first,
                 std::size_t last) {
    // An empty list, reversed indices or a last index out of range give an empty string instead of
    // reading past the tokens.
    if (tokens.empty() || first > last || last >= tokens.size()) return {};
    return std::string(text.substr(tokens[first].begin, tokens[last].end - tokens[first].begin));
}

std::vector<Piece> sentences(std::string_view s) {
    std::vector<Piece> out;
    std::size_t start = 0;
    auto close = [&](std::size_t end) {
        // When a line break follows a full stop, it closes with end equal to start, and this test
        // keeps the empty piece out.
        if (end > start) out.push_back({start, end});
        start = end + 1;
    };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\n' || c == '!' || c == '?' || c == ';')
            close(i);
        else if (c == '.' &&
                 (i + 1 == s.size() || s[i + 1] == ' ' || s[i + 1] == '\r' || s[i + 1] == '\n'))
            close(i);
    }
    if (start < s.size()) out.push_back({start, s.size()});
    return out;
}

std::vector<Piece> parts(std::string_view s, Piece sentence) {
    std::vector<Piece> out;
    std::size_t start = sentence.begin;
    auto isDigit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    // The word must be in lowercase with a space on both sides, so the "et" inside "objet" does
    // not cut.
    auto wordAt = [&](std::size_t i, std::string_view w) {
        return i > sentence.begin && s[i - 1] == ' ' && i + w.size() < sentence.end &&
               s.substr(i, w.size()) == w && s[i + w.size()] == ' ';
    };
    int depth = 0;  // "(20, 2)": the settings of one indicator stay together
    for (std::size_t i = sentence.begin; i < sentence.end; ++i) {
        std::size_t skip = 0;
        if (s[i] == '(') ++depth;
        if (s[i] == ')' && depth > 0) --depth;
        // While a bracket is open nothing cuts; one left unclosed keeps the rest of the sentence
        // together.
        if (depth > 0) continue;
        if (s[i] == ',' && !(i > sentence.begin && isDigit(i - 1) && isDigit(i + 1)))
            skip = 1;
        else if (wordAt(i, "et"))
            skip = 2;
        else if (wordAt(i, "puis"))
            skip = 4;
        else if (wordAt(i, "mais"))
            skip = 4;
        // "… sans que le prix soit sous la SMA 200": what follows is negated on its own.
        if (!skip && i > start && wordAt(i, "sans") &&
            (s.substr(i + 4).starts_with(" que ") || s.substr(i + 4).starts_with(" qu'"))) {
            // "sans" stays at the head of the next part, where negatedPart looks for it; the other
            // linking words are dropped.
            out.push_back({start, i});
            start = i;
            continue;
        }
        if (!skip) continue;
        if (i > start) out.push_back({start, i});
        start = i + skip;
        // The loop's own increment then lands on start, just past the separator.
        i = start - 1;
    }
    if (start < sentence.end) out.push_back({start, sentence.end});
    return out;
}

std::string trimmed(std::string_view t) {
    // Dashes and bullets are stripped from the front but not from the end; a text made of nothing
    // else gives an empty string.
    const auto first = t.find_first_not_of(" \t\r\n-•*");
    if (first == std::string_view::npos) return {};
    const auto last = t.find_last_not_of(" \t\r\n");
    return std::string(t.substr(first, last - first + 1));
}

}  // namespace tavro::agent

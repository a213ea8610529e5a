#pragma once
// French text cut into tokens for the reader: lower case, accents folded ("é" → "e"), letters and
// digits apart ("4h" → "4", "h"; "RSI14" → "rsi", "14"), French decimals kept whole ("1,5"), and
// each token's place in the original text so a point quotes the trader's own words.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::agent {

struct Token {
    std::string text;       // folded: "au", "dessus", "1.5", "%", "<=", "x"
    bool number = false;    // a decimal, written with a dot
    std::size_t begin = 0;  // bytes in the original text
    std::size_t end = 0;
    bool attached = false;  // no space before it ("4h": "h" is attached to "4")
};

std::vector<Token> tokenize(std::string_view text);

// The original text a run of tokens covers.
std::string span(std::string_view text, const std::vector<Token>& tokens, std::size_t first,
                 std::size_t last);

// Pieces of a text the reader takes one at a time: lines and sentences, then the parts of a
// sentence joined by "," ";" "et" "puis" "mais" (a decimal comma and a comma inside brackets
// never cut).
struct Piece {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::vector<Piece> sentences(std::string_view text);
std::vector<Piece> parts(std::string_view text, Piece sentence);

std::string trimmed(std::string_view text);

}  // namespace tavro::agent

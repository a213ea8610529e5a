#pragma once
// Turns the bytes of a text file into UTF-8: a byte-order mark names UTF-8 or UTF-16 (either
// order); without one, valid UTF-8 is kept and anything else is read as Windows-1252, the
// encoding of spreadsheets saved by Excel in French.
#include <string>
#include <string_view>

namespace tavro::journal::import {

enum class Encoding { utf8, utf16le, utf16be, windows1252 };

struct DecodedText {
    std::string text;
    Encoding encoding = Encoding::utf8;
};

DecodedText decodeText(std::string_view bytes);
bool isValidUtf8(std::string_view text);

}  // namespace tavro::journal::import

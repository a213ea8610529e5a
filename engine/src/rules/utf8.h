#pragma once
#include <cstddef>
#include <string_view>

namespace tavro::rules {

// Well-formed UTF-8: no stray continuation byte, no truncated or overlong lead byte.
bool validUtf8(std::string_view text);

// Characters (code points) of UTF-8 text.
std::size_t codePoints(std::string_view text);

}  // namespace tavro::rules

#pragma once
// Tokens as the simulation measures them on its texts: each run of letters or digits is one token,
// each other visible character one more. A real provider reports its own counts instead.
#include <cstdint>
#include <string_view>

namespace tavro::ai {

std::int64_t countTokens(std::string_view text);

}  // namespace tavro::ai

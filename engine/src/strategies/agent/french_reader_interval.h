#pragma once
// Candle intervals: "4h", "H1", "en 15 minutes", "daily".
#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

// The interval of `n` units ("15", "minutes" → "15m"), or empty when the rules have none.
std::string intervalOf(double n, string_view unit);

// The part's interval; `used` marks the tokens a condition already took.
void readTimeframe(const Part& p, const std::vector<bool>& used, std::vector<Finding>& out);

}  // namespace tavro::agent::reader

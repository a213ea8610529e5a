#pragma once
// Maximum durations: "au bout de 48 bougies", "pendant 3 jours".
#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

// Whether the number at `i` follows a word of duration ("après", "au bout de"…).
bool durationWordBefore(const Toks& t, std::size_t i);

bool readDuration(const Part& p, std::vector<Finding>& out);

}  // namespace tavro::agent::reader

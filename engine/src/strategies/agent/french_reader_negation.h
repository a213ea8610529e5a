#pragma once
// Negations: what the trader does not do is forbidden, excluded or said, never turned into a
// positive rule.
#include "strategies/agent/french_reader_condition.h"

namespace tavro::agent::reader {

// Whether a part says what the trader does not do.
bool negatedPart(const Toks& t);

// A negated part: a condition forbids (the entry takes its contrary), a direction alone is
// excluded; anything else is said.
void readNegated(const Part& p, Kind kind, Context& ctx, std::vector<Finding>& out);

}  // namespace tavro::agent::reader

#pragma once
// What a part's findings account for: every number and indicator name of the part, or the part
// writes nothing and its unread words are named.
#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

// Replaces the findings of `p` noted from `before` on by one that names what they left out, if
// anything (the market and interval stay).
void keepOnlyWhatIsRead(const Part& p, std::vector<Finding>& out, std::size_t before);

}  // namespace tavro::agent::reader

#pragma once
// Stops ("2 %", "1,5 ATR", "sous le plus bas des 10 dernières bougies") and targets ("2R", "1:3",
// "4 %", "la bande médiane").
#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

void readStop(const Part& p, std::vector<Finding>& out);
void readTarget(const Part& p, std::vector<Finding>& out);

}  // namespace tavro::agent::reader

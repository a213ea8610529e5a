#pragma once
// The risk of each trade ("1 % du capital", "0,5 % de risque par trade") and the leverage.
#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

bool readRisk(const Part& p, std::vector<Finding>& out);

}  // namespace tavro::agent::reader

#pragma once
// Markets of the directory, by code or by a few names ("bitcoin", "l'or").
#include "strategies/agent/french_reader_part.h"

namespace tavro::agent::reader {

void readMarket(const Part& p, std::vector<Finding>& out);

// Whether a folded word names a market of the directory ("btc", "bitcoin", "gold").
bool marketWord(string_view folded);

}  // namespace tavro::agent::reader

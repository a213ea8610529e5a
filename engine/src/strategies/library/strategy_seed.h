#pragma once
// A library for tests and development: strategies of each type and status, one in the trash.
#include <cstdint>
#include <string>
#include <vector>

#include "store/store.h"

namespace tavro::app {
struct Areas;
}

namespace tavro::rules {

// Creates the seed strategies for a user; answers their ids, in creation order. `timeframe`, when
// not empty, replaces every template's candle interval. Throws InvalidRules for an unknown one.
std::vector<std::string> seedLibrary(store::Store& store, const std::string& userId,
                                     std::int64_t nowMs, const std::string& timeframe = "");

// `tavro-engine seed strategies --user ID [--timeframe TF]`.
void installSeedTool(app::Areas& areas);

}  // namespace tavro::rules

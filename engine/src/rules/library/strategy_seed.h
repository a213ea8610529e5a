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

// Creates the seed strategies for a user; answers their ids, in creation order.
std::vector<std::string> seedLibrary(store::Store& store, const std::string& userId,
                                     std::int64_t nowMs);

// `tavro-engine seed strategies --user ID`.
void installSeedTool(app::Areas& areas);

}  // namespace tavro::rules

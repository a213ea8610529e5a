#pragma once
// Where a report's news and agenda come from. This engine has no feed for them yet, so both
// blocks are written unavailable with a note that says so; a feed plugs in here alone.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavro::routines {

// The `news` or `agenda` block for these markets over [fromMs, toMs].
nlohmann::json feedBlock(const std::string& blockId, const std::vector<std::string>& assets,
                         std::int64_t fromMs, std::int64_t toMs);

}  // namespace tavro::routines

#pragma once
#include <string_view>

namespace tavro::profiles {

// The old profiles, their versions, trials, AI backtests and the backtests' decisions.
extern const std::string_view profileSchemaSql;

}  // namespace tavro::profiles

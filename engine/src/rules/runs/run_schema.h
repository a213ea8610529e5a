#pragma once
#include <string_view>

namespace tavro::rules::runs {

// The backtest runs of the strategy library's versions.
extern const std::string_view runSchemaSql;

}  // namespace tavro::rules::runs

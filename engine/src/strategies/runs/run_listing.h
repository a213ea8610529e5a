#pragma once
// What a strategy's detail shows of backtests: its `runs`, `periods` and `defaultYears` (a
// summary's `runCount` and `lastRunAt` come with the library's list query).
#include <cstdint>
#include <nlohmann/json.hpp>

#include "strategies/library/strategy_store.h"

namespace tavro::rules::runs {

void addRuns(store::Store& store, std::int64_t nowMs, const DetailRecord& detail,
             nlohmann::json& out);

}  // namespace tavro::rules::runs

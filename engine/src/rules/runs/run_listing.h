#pragma once
// What the strategy library's records show of backtests: a detail's `runs`, `periods` and
// `defaultYears`, a summary's `runCount` and `lastRunAt`.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "rules/library/strategy_store.h"

namespace tavro::rules::runs {

void addRuns(store::Store& store, std::int64_t nowMs, const DetailRecord& detail,
             nlohmann::json& out);
void addRunStats(store::Store& store, const SummaryRecord& summary, nlohmann::json& out);

}  // namespace tavro::rules::runs

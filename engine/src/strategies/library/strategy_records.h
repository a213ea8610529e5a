#pragma once
// The one encoder of each strategy record the interface decodes: every key it requires, nulls
// included, and only listed enumeration values.
#include <nlohmann/json.hpp>

#include "strategies/library/strategy_store.h"

namespace tavro::rules {

// Backtest lengths offered on every strategy, in years, and the preselected one.
inline const std::vector<double> kBacktestYears = {0.5, 1, 2, 3, 5};
inline constexpr double kDefaultBacktestYears = 2;

nlohmann::json summaryJson(const SummaryRecord& summary);
nlohmann::json detailJson(const DetailRecord& detail);
nlohmann::json trashedJson(const TrashRecord& trashed);

}  // namespace tavro::rules

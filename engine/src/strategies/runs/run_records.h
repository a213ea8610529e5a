#pragma once
// The one encoder of each backtest record the interface decodes: every key it requires, nulls
// included, and only listed enumeration values.
#include <nlohmann/json.hpp>

#include "rules/backtest/report.h"
#include "rules/backtest/trade.h"
#include "strategies/runs/run_result.h"
#include "strategies/runs/run_store.h"

namespace tavro::rules::runs {

// Money, percentages and R rounded to the millionth, so that a run reads the same on every machine.
double figure(double x);

nlohmann::json reportJson(const backtest::Report& report);
nlohmann::json tradeJson(const backtest::Trade& trade);
// What a result's digest covers: the three reports, `tradeCount` and the kept `trades`.
nlohmann::json resultFiguresJson(const backtest::BacktestOutcome& outcome);
// `RunResult`.
nlohmann::json runResultJson(const RunResult& result);
// The three reports a run list shows: `overall`, `construction`, `verification`.
nlohmann::json reportsJson(const backtest::BacktestOutcome& outcome);
// `RunSummary` and `Run`.
nlohmann::json runSummaryJson(const RunRecord& run);
nlohmann::json runJson(const RunRecord& run);

}  // namespace tavro::rules::runs

#pragma once
// A run's rules replayed over its period, the one way both a backtest and its replay do it: the
// history from the warm-up's start, then the backtester with the run's settings.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>

#include "market/market_spec.h"
#include "rules/backtest/backtester.h"
#include "strategies/runs/candle_history.h"
#include "strategies/runs/run_period.h"
#include "strategies/runs/run_store.h"

namespace tavro::rules::runs {

struct RunBacktest {
    History history;
    backtest::BacktestSettings settings;
    backtest::BacktestOutcome outcome;
    std::int64_t warmupMs = 0;
    std::int64_t readMs = 0, replayMs = 0;
};

struct RunBacktestProgress {
    ReadProgress reading;
    std::function<void(std::int64_t periodCandles)> replayStarts;
    backtest::ReplayProgress replaying;
};

// `keepDrawdown`: the capital's drawdown at every candle, which only the replay needs.
RunBacktest runBacktest(const nlohmann::json& rules, const market::MarketSpec& market,
                        const RunRequest& request, const Period& period, bool keepDrawdown,
                        const RunBacktestProgress& progress = {});

}  // namespace tavro::rules::runs

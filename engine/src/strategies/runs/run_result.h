#pragma once
// What a finished backtest tells: its period, its history, its timings and the backtester's
// outcome.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "rules/backtest/backtester.h"
#include "strategies/runs/candle_history.h"

namespace tavro::rules::runs {

struct Timings {
    std::int64_t fillMs = 0, readMs = 0, replayMs = 0;
};

struct RunResult {
    std::int64_t startMs = 0, endMs = 0;
    const History* history = nullptr;
    Timings timings;
    std::vector<std::string> notes;
    std::optional<std::string> strategyType;
    double capital = 0;
    std::optional<std::int64_t> verificationFromMs;
    const backtest::BacktestOutcome* outcome = nullptr;
};

// Trades and equity points a result keeps (the views say when there were more trades).
inline constexpr std::size_t kTradesKept = 1000;
inline constexpr std::size_t kEquityPoints = 2000;

}  // namespace tavro::rules::runs

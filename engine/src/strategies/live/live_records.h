#pragma once
// The one encoder of each record the live calls send.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "market/market_spec.h"
#include "rules/backtest/backtester.h"

namespace tavro::live {

struct LiveRunView {
    const std::string& id;
    const std::string& strategyId;
    int version;
    const std::string& fingerprint;
    const nlohmann::json& rules;
    const std::string& capital;
    const std::string& account;
    const std::string& status;
    std::int64_t createdMs;
    std::optional<std::int64_t> startedMs, stoppedMs;
    const std::optional<std::string>& stopKind;
    const std::optional<std::string>& stopMessage;
    bool stopAsked;
    const nlohmann::json& state;
    const nlohmann::json& events;  // the newest first
    std::optional<double> mark;    // the mid now
    std::int64_t nowMs;
};

nlohmann::json liveRunJson(const LiveRunView& run);
// A stopped run as the overview's `runs` list holds it.
nlohmann::json summaryOf(const nlohmann::json& run);
// count, median, p90, min, max of a series of milliseconds; null when empty.
nlohmann::json latencyJson(const nlohmann::json& samples);
// The live trades against the backtest of the same rules over the closes the run decided.
nlohmann::json comparisonJson(const market::MarketSpec& market, const nlohmann::json& rules,
                              const nlohmann::json& state,
                              const rules::backtest::BacktestOutcome& backtest,
                              std::int64_t fromMs, std::int64_t toMs, std::int64_t intervalMs);

}  // namespace tavro::live

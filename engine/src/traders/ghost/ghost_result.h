#pragma once
// The result record of a finished ghost backtest, its chart trades per market and the review the
// simulated model writes from the result's numbers only.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "traders/ghost/ghost_replay.h"

namespace tavro::traders::ghost {

inline constexpr std::size_t kTradesListed = 1000;

nlohmann::json resultJson(const ReplayInput& in, const ReplayOutcome& out);
// Per coin of the history: {`copyTrades`, `traderTrades`} as the chart record carries them.
nlohmann::json chartTradesJson(const ReplayInput& in, const ReplayOutcome& out);
// The review's texts: {`data`, `vigilance`, `reliability`}, every number taken from `result`.
nlohmann::json reviewTexts(const nlohmann::json& result);

// "21/12/2026 à 08:15 UTC"
std::string utcDateTime(std::int64_t ms);

}  // namespace tavro::traders::ghost

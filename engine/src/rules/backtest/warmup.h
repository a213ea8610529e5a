#pragma once
// How far before a backtest's period its candles must start.
#include <cstdint>
#include <nlohmann/json.hpp>

namespace tavro::rules::backtest {

// Long enough for every value the rules read to be settled at the period's first candle
// (exponential smoothings are given four times their period).
std::int64_t warmupMs(const nlohmann::json& rules);

}  // namespace tavro::rules::backtest

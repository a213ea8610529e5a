#pragma once
// How far before a backtest's period its candles must start, and which of their columns it reads.
#include <cstdint>
#include <nlohmann/json.hpp>

namespace tavro::rules::backtest {

// Long enough for every value the rules read to be settled at the period's first candle
// (exponential smoothings are given four times their period).
std::int64_t warmupMs(const nlohmann::json& rules);

// Whether the rules read the candles' volume (the volume itself or its average): a history read
// for rules that do not can leave that column out.
bool readsVolume(const nlohmann::json& rules);

}  // namespace tavro::rules::backtest

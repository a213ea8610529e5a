#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "market/candle_series.h"
#include "market/interval.h"
#include "market/market_spec.h"

namespace tavro::market {

// The one encoder of each market record.

// `MarketEntry`: coin, name, category, detail, deployer, volume24hUsd.
nlohmann::json marketEntry(const MarketSpec& m, double volume24hUsd);

// The candles answer, as JSON text: coin, interval, intervalMs and `candles` as columns t
// (numbers, ms) and o, h, l, c, v (exact decimal texts), all of one length.
std::string candlesRecord(const MarketSpec& m, const Interval& interval,
                          const std::vector<Candle>& list);

// The funding answer: coin and `funding` as columns t (hour, ms) and rate (decimal text per hour).
nlohmann::json fundingRecord(const MarketSpec& m, std::int64_t lastHourMs, int limit);

}  // namespace tavro::market

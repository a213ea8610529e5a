#pragma once
#include <cstdint>
#include <vector>

#include "market/interval.h"
#include "market/market_spec.h"

namespace tavro::market {

// One candle in ticks and volume units; `t` is its opening instant (ms).
struct Candle {
  std::int64_t t;
  std::int64_t open, high, low, close;
  std::int64_t volume;
};

// The last `limit` candles of `interval` up to `endMs`: every candle whose opening is before
// `endMs`, made only of the minutes that ended by then (so the last one may be in progress).
// Candles are aggregated from minutes: open of the first present minute, close of the last, the
// extremes of all, volumes summed. A candle with no minute (a hole, before listing, after
// delisting) is left out, so fewer than `limit` may come back.
std::vector<Candle> candles(const MarketSpec& m, const Interval& interval, std::int64_t endMs, int limit);

}  // namespace tavro::market

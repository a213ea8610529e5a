#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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
std::vector<Candle> candles(const MarketSpec& m, const Interval& interval, std::int64_t endMs,
                            int limit);

// Where the candles of a span go, straight from the minutes: first how many there are, then each
// one in its place, oldest at 0.
class CandleSink {
  public:
    virtual void size(std::size_t count) = 0;
    // Called from several threads at once, for distinct places.
    virtual void put(std::size_t index, const Candle& candle) = 0;

  protected:
    ~CandleSink() = default;
};

// Told of the share computed so far (0 to 1), on the calling thread; may throw to stop.
using SpanProgress = std::function<void(double share)>;

// Every candle of `interval` opening in [fromMs, toMs), made of the minutes ended by `toMs`: the
// same candles as `candles` with `endMs` = `toMs`. A long span is computed in chunks on every core.
void candleSpan(const MarketSpec& m, const Interval& interval, std::int64_t fromMs,
                std::int64_t toMs, CandleSink& sink, const SpanProgress& progress = {});

}  // namespace tavro::market

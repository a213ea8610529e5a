#include "market/candle_series.h"

#include <algorithm>

#include "market/price_model.h"

namespace tavro::market {

namespace {
constexpr std::int64_t kMinuteMs = 60'000;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const auto q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
}  // namespace

std::vector<Candle> candles(const MarketSpec& m, const Interval& interval, std::int64_t endMs, int limit) {
  std::vector<Candle> out;
  if (limit <= 0) return out;
  const auto minutesPer = interval.ms / kMinuteMs;
  // Minutes that ended by endMs: [.., endMinute).
  auto endMinute = floorDiv(endMs, kMinuteMs);
  if (m.delistedMs) endMinute = std::min(endMinute, floorDiv(*m.delistedMs, kMinuteMs));
  if (endMinute <= 0) return out;
  const auto lastCandle = floorDiv(endMinute - 1, minutesPer);
  auto firstCandle = lastCandle - (limit - 1);
  firstCandle = std::max(firstCandle, floorDiv(floorDiv(m.listedMs, kMinuteMs), minutesPer));
  if (firstCandle > lastCandle) return out;

  const auto firstMinute = firstCandle * minutesPer;
  std::vector<MinuteBar> bars;
  minuteBars(m, firstMinute, endMinute - firstMinute, bars);
  out.reserve(static_cast<std::size_t>(lastCandle - firstCandle + 1));
  for (auto c = firstCandle; c <= lastCandle; ++c) {
    const auto from = static_cast<std::size_t>((c - firstCandle) * minutesPer);
    const auto to = std::min(bars.size(), from + static_cast<std::size_t>(minutesPer));
    bool any = false;
    Candle k{c * interval.ms, 0, 0, 0, 0, 0};
    for (auto i = from; i < to; ++i) {
      const auto& b = bars[i];
      if (!b.present) continue;
      if (!any) {
        k.open = b.open;
        k.high = b.high;
        k.low = b.low;
        any = true;
      }
      k.high = std::max(k.high, b.high);
      k.low = std::min(k.low, b.low);
      k.close = b.close;
      k.volume += b.volume;
    }
    if (any) out.push_back(k);
  }
  return out;
}

}  // namespace tavro::market

/*
 * Keeps the fixed table of candle intervals, name against length in milliseconds, and looks names
 * up by exact, case-sensitive match, so "1h" gives 3,600,000 ms while "1H" gives nullopt.
 */
#include "market/interval.h"

namespace tavro::market {

namespace {
constexpr std::int64_t kMinute = 60'000;
constexpr Interval kIntervals[] = {
    {"1m", kMinute},        {"3m", 3 * kMinute},    {"5m", 5 * kMinute},     {"15m", 15 * kMinute},
    {"30m", 30 * kMinute},  {"1h", 60 * kMinute},   {"2h", 120 * kMinute},   {"4h", 240 * kMinute},
    {"8h", 480 * kMinute},  {"12h", 720 * kMinute}, {"1d", 1440 * kMinute},
};
}  // namespace

std::span<const Interval> intervals() { return kIntervals; }

std::optional<Interval> parseInterval(std::string_view name) {
  for (const auto& i : kIntervals)
    if (i.name == name) return i;
  return std::nullopt;
}

}  // namespace tavro::market

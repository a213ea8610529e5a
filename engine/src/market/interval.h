#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tavro::market {

struct Interval {
  std::string_view name;  // "1m" ... "1d"
  std::int64_t ms;
};

// Every candle interval the engine serves, shortest first.
std::span<const Interval> intervals();
std::optional<Interval> parseInterval(std::string_view name);

}  // namespace tavro::market

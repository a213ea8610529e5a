#include "market/funding.h"

#include <algorithm>
#include <cmath>

#include "market/price_model.h"

namespace tavro::market {

namespace {
constexpr int kScale = 8;                  // rates in units of 10^-8 per hour
constexpr std::int64_t kBaseline = 1250;   // 0.0000125 per hour
constexpr std::int64_t kCap = 400'000;     // ±0.4 % per hour
}  // namespace

decimal::Decimal fundingRate(const MarketSpec& m, std::int64_t hourMs) {
  const auto minute = hourMs / 60'000;
  // Premium: how far the price ran over the past eight hours, in ticks relative to the level.
  const auto now = priceAt(m, minute);
  const auto before = priceAt(m, minute - 480);
  const double trend = static_cast<double>(now - before) / static_cast<double>(before);
  const double noise = static_cast<double>(mix(marketKey(m), 0x46554e44, minute / 60) % 2001) - 1000.0;
  auto rate = kBaseline + std::llround(trend * 50'000.0) + std::llround(noise * 0.8);
  rate = std::clamp<std::int64_t>(rate, -kCap, kCap);
  return decimal::Decimal(rate, kScale);
}

}  // namespace tavro::market

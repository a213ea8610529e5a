#pragma once
#include <cstdint>
#include <vector>

#include "decimal/decimal.h"
#include "market/market_spec.h"

namespace tavro::market {

// Funding rates are in units of 10^-8 per hour.
inline constexpr int kFundingScale = 8;

// The hourly funding rate of a perpetual at the hour starting at `hourMs` (a multiple of 3600000),
// as an exact decimal fraction per hour (0.0000125 = 0.00125 %). Near the usual baseline, leaning
// with the price's recent trend. Pure function of market and hour.
decimal::Decimal fundingRate(const MarketSpec& m, std::int64_t hourMs);

// The same rates for the hours [fromHourMs, toHourMs) (multiples of 3600000), in units of
// 10^-kFundingScale, kept once computed: a long history read again is one lookup per hour.
std::vector<std::int64_t> fundingUnits(const MarketSpec& m, std::int64_t fromHourMs,
                                       std::int64_t toHourMs);

}  // namespace tavro::market

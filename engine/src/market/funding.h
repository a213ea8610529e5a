#pragma once
#include <cstdint>

#include "decimal/decimal.h"
#include "market/market_spec.h"

namespace tavro::market {

// The hourly funding rate of a perpetual at the hour starting at `hourMs` (a multiple of 3600000),
// as an exact decimal fraction per hour (0.0000125 = 0.00125 %). Near the usual baseline, leaning
// with the price's recent trend. Pure function of market and hour.
decimal::Decimal fundingRate(const MarketSpec& m, std::int64_t hourMs);

}  // namespace tavro::market

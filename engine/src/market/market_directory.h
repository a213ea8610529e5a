#pragma once
#include <span>
#include <string_view>

#include "market/market_spec.h"

namespace tavro::market {

// Every simulated market, listed and delisted.
std::span<const MarketSpec> allMarkets();
const MarketSpec* findMarket(std::string_view coin);
bool listedAt(const MarketSpec& m, std::int64_t nowMs);

// A market code as the directory writes them: an optional dex prefix of 1 to 20 lower-case
// letters or digits and a colon, then 1 to 20 letters or digits.
bool validCoin(std::string_view coin);

}  // namespace tavro::market

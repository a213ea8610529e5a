#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

namespace tavro::market {

// One simulated market: what the directory shows and the parameters of its price model.
struct MarketSpec {
  std::string_view coin;      // "BTC", "xyz:GOLD"
  std::string_view name;
  std::string_view category;  // crypto stocks indices metals energy forex etf rates other
  std::string_view detail;
  std::string_view deployer;  // "Hyperliquid" for the main markets, else the dex
  std::int64_t basePriceTicks;  // the level the walk wanders around, in ticks
  int priceDecimals;            // a tick is 10^-priceDecimals
  int sizeDecimals;             // a volume unit is 10^-sizeDecimals of the asset
  double minuteVolatility;      // typical relative move per minute
  std::int64_t minuteVolumeUnits;  // typical volume per minute, in volume units
  std::int64_t listedMs;        // no candle before
  std::optional<std::int64_t> delistedMs;  // none from this instant; delisted markets leave the directory
};

}  // namespace tavro::market

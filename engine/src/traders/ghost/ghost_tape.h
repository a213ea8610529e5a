#pragma once
// What a ghost backtest reads of one simulated market: its hourly candles and funding through the
// backtests' own history reader, its minute prices for the copy's delay, its fee and leverage.
#include <cstdint>

#include "market/market_spec.h"
#include "traders/ghost/ghost_replay.h"

namespace tavro::traders::ghost {

// Hyperliquid's ceiling by market, as the simulation has it: 40 on BTC, 25 on ETH, 20 on the
// other main markets and 10 on a HIP-3 dex's.
double marketMaxLeverage(const market::MarketSpec& m);
double marketTakerFee(const market::MarketSpec& m);

MarketTape readTape(const market::MarketSpec& m, std::int64_t startMs, std::int64_t endMs);

}  // namespace tavro::traders::ghost

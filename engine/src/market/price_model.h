#pragma once
#include <cstdint>
#include <vector>

#include "market/market_spec.h"

namespace tavro::market {

// The seed of the whole simulated market. Changing it changes every price everywhere.
inline constexpr std::uint64_t kMarketSeed = 0x7a17'0c0d'e5ee'd001ULL;

// One minute of one market, in ticks and volume units.
struct MinuteBar {
  bool present = false;  // false inside a hole, before listing and after delisting
  std::int64_t open = 0, high = 0, low = 0, close = 0;
  std::int64_t volume = 0;
};

// The price model: a pure function of (market, minute). The log-price at a minute boundary is a
// sum of hashed value-noise octaves (spacings 1, 2, 4, ... minutes), so it behaves like a random
// walk yet any instant is computed directly, without walking from a start. A minute's open is
// the price at its start and its close the price at its end, so consecutive minutes join; every
// longer candle is aggregated from minutes, which makes all intervals agree by construction.
std::int64_t priceAt(const MarketSpec& m, std::int64_t minuteIndex);
MinuteBar minuteBar(const MarketSpec& m, std::int64_t minuteIndex);

// The same bars for `count` consecutive minutes from `firstMinute`, computed in one pass (each
// octave's lattice values are hashed once per cell rather than once per minute).
void minuteBars(const MarketSpec& m, std::int64_t firstMinute, std::int64_t count, std::vector<MinuteBar>& out);

// Whether the minute falls in one of the market's deterministic data holes (outages of the feed).
bool inHole(const MarketSpec& m, std::int64_t minuteIndex);

// A 64-bit hash of the market code, mixed with the seed.
std::uint64_t marketKey(const MarketSpec& m);
// Counter-based randomness: a well-mixed 64-bit value for (key, stream, counter).
std::uint64_t mix(std::uint64_t key, std::uint64_t stream, std::int64_t counter);

}  // namespace tavro::market

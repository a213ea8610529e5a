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
void minuteBars(const MarketSpec& m, std::int64_t firstMinute, std::int64_t count,
                std::vector<MinuteBar>& out);

// Whether the minute falls in one of the market's deterministic data holes (outages of the feed).
bool inHole(const MarketSpec& m, std::int64_t minuteIndex);

namespace detail {

inline constexpr int kOctaves = 21;  // spacings up to 2^20 minutes (about two years)

// The log-offset at consecutive minutes, keeping each octave's two lattice values until the
// minute leaves their cell.
class Walker {
  public:
    Walker(const MarketSpec& m, std::uint64_t key);
    double at(std::int64_t minute);

  private:
    struct Octave {
        bool valid = false;
        std::int64_t cell = 0;
        double a = 0, b = 0;
    };
    const MarketSpec* m_;
    std::uint64_t key_;
    Octave octaves_[kOctaves];
};

// "In a hole?" for increasing minutes, hashing each day once.
class HoleCursor {
  public:
    explicit HoleCursor(std::uint64_t key);
    bool at(std::int64_t minute);

  private:
    std::uint64_t key_;
    std::int64_t day_;
    std::int64_t previousFrom_ = 0, previousTo_ = 0, currentFrom_ = 0, currentTo_ = 0;
};

}  // namespace detail

// Whether minutes have a bar (listed, not in a hole), for increasing minutes: what decides
// `MinuteBar::present`, without computing any price.
class MinutePresence {
  public:
    explicit MinutePresence(const MarketSpec& m);
    bool at(std::int64_t minute);

  private:
    const MarketSpec* m_;
    detail::HoleCursor holes_;
};

// The bars of consecutive minutes from `firstMinute`, one at a time: what minuteBars computes,
// without holding them. Any two streams agree on every minute they both reach.
class MinuteStream {
  public:
    MinuteStream(const MarketSpec& m, std::int64_t firstMinute);
    MinuteBar next();

  private:
    const MarketSpec* m_;
    std::uint64_t key_;
    std::int64_t minute_;
    detail::Walker walker_;
    MinutePresence presence_;
    double x0_;
    std::int64_t openTicks_ = 0;  // the price at x0_, when known (the previous close)
    bool openKnown_ = false;
};

// A 64-bit hash of the market code, mixed with the seed.
std::uint64_t marketKey(const MarketSpec& m);
// Counter-based randomness: a well-mixed 64-bit value for (key, stream, counter).
std::uint64_t mix(std::uint64_t key, std::uint64_t stream, std::int64_t counter);

}  // namespace tavro::market

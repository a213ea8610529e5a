/*
 * Derives prices, wicks, volumes and outages from hashes of a market key, a stream and a counter,
 * so nothing is stored and a minute gives the same bar on every call. Single minutes are computed
 * directly; MinuteStream carries octave values, outages and the last close from one minute to the
 * next to save hashing. Both ways end in barFrom and must agree to the tick, so logOffset and
 * Walker::at have to keep the same arithmetic in the same order.
 */
#include "market/price_model.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <tuple>
#include <utility>

namespace tavro::market {

namespace {

using detail::kOctaves;
constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kDayMinutes = 1440;

// Streams keep the uses of randomness apart.
enum Stream : std::uint64_t {
    // Octave k draws from stream 0x100 + k, so the 21 octaves use 0x100 to 0x114, clear of the
    // small numbers below.
    octave = 0x100,
    wickUp = 1,
    wickDown = 2,
    volume = 3,
    hole = 4,
    holeStart = 5,
    holeLength = 6
};

// Unsigned arithmetic wraps by definition, so results are the same on every platform. Each step is
// reversible, so different inputs never give the same output.
std::uint64_t splitmix(std::uint64_t z) {
    z += 0x9e3779b97f4a7c15ULL;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Uniform in [0, 1).
double unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }
double symmetric(std::uint64_t h) { return unit(h) * 2.0 - 1.0; }

// C++ division truncates towards zero: -1 / 1440 is 0, but minute -1 belongs to day -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const auto q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Octave weights: like a random walk (√spacing) up to about six weeks, then flat, so prices wander
// widely over months yet stay within a band of the base level over years.
double octaveWeight(int k) {
    // The weight is 0.55 for k = 0, 2.2 for k = 4 and 140.8 from k = 16 onwards.
    const int capped = std::min(k, 16);
    return 0.55 * std::sqrt(static_cast<double>(std::int64_t{1} << capped));
}

// Where the minute lies in its cell of 2^k minutes, in [0, 1); exact in binary.
constexpr std::array<double, kOctaves> kInverseSpacing = [] {
    std::array<double, kOctaves> out{};
    double v = 1.0;
    for (auto& x : out) {
        x = v;
        v /= 2;
    }
    return out;
}();

double octaveFraction(std::int64_t minute, int k) {
    // The mask keeps the low k bits, which also works for negative minutes. With k = 3, minute 13
    // gives 5 / 8 = 0.625 and minute -1 gives 7 / 8 in cell -1.
    return static_cast<double>(minute & ((std::int64_t{1} << k) - 1)) *
           kInverseSpacing[static_cast<std::size_t>(k)];
}

// Filled during static initialisation, so static initialisers in other source files must not rely
// on prices.
const std::array<double, kOctaves> kWeights = [] {
    std::array<double, kOctaves> out{};
    for (int k = 0; k < kOctaves; ++k) out[static_cast<std::size_t>(k)] = octaveWeight(k);
    return out;
}();

// Each octave interpolates between hashed values at the two ends of the minute's cell. At a
// boundary the fraction is 0 and the value is a, which was b for the cell before, so the price
// does not jump.
double logOffset(const MarketSpec& m, std::uint64_t key, std::int64_t minute) {
    double x = 0;
    for (int k = 0; k < kOctaves; ++k) {
        const auto cell = minute >> k;  // floor division by 2^k, negatives included
        const double frac = octaveFraction(minute, k);
        const double a = symmetric(mix(key, octave + static_cast<std::uint64_t>(k), cell));
        // Cells of octave 0 are one minute long, so the fraction is always 0 and a second hash
        // would be wasted.
        const double b =
            k == 0 ? a : symmetric(mix(key, octave + static_cast<std::uint64_t>(k), cell + 1));
        x += kWeights[static_cast<std::size_t>(k)] * (a + (b - a) * frac);
    }
    return x * m.minuteVolatility;
}

// An offset of 0 gives the base level; 0.01 on 650,000 ticks gives 656,533. The floor of one tick
// keeps rounding from producing a zero price.
std::int64_t toTicks(const MarketSpec& m, double logOffsetValue) {
    const double ticks = static_cast<double>(m.basePriceTicks) * std::exp(logOffsetValue);
    return std::max<std::int64_t>(1, std::llround(ticks));
}

}  // namespace

// Any change here, even to the order of the operations, changes all simulated data. Negative
// counters wrap to large unsigned values.
std::uint64_t mix(std::uint64_t key, std::uint64_t stream, std::int64_t counter) {
    return splitmix(key ^
                    splitmix(stream * 0xd6e8feb86659fd93ULL ^ static_cast<std::uint64_t>(counter)));
}

// Only the coin feeds the key: renaming a code changes its whole history, while editing the
// display name does not. The cast to unsigned char keeps the result independent of the sign of
// char.
std::uint64_t marketKey(const MarketSpec& m) {
    std::uint64_t h = 0xcbf29ce484222325ULL;  // FNV-1a of the code
    for (const char c : m.coin) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return splitmix(h ^ kMarketSeed);
}

// Ignores listing and outages, so callers must check those themselves.
std::int64_t priceAt(const MarketSpec& m, std::int64_t minuteIndex) {
    return toTicks(m, logOffset(m, marketKey(m), minuteIndex));
}

namespace {

// About one day in forty has one outage of 20 minutes to 4 hours, starting within that day (it
// may run into the next one). Empty span [0, 0) on the other days.
std::pair<std::int64_t, std::int64_t> holeOfDay(std::uint64_t key, std::int64_t day) {
    if (mix(key, hole, day) % 40 != 0) return {0, 0};
    const auto start =
        day * kDayMinutes + static_cast<std::int64_t>(mix(key, holeStart, day) % kDayMinutes);
    // The length is 20 plus 0 to 220 minutes. Starting at minute 1439 at the latest, an outage
    // ends at most 239 minutes into the next day.
    return {start, start + 20 + static_cast<std::int64_t>(mix(key, holeLength, day) % 221)};
}

}  // namespace

namespace detail {

// Only the address of the spec is kept, so it must outlive the walker.
Walker::Walker(const MarketSpec& m, std::uint64_t key) : m_(&m), key_(key) {}

double Walker::at(std::int64_t minute) {
    double x = 0;
    for (int k = 0; k < kOctaves; ++k) {
        auto& o = octaves_[k];
        const auto cell = minute >> k;
        if (!o.valid || cell != o.cell) {
            const auto stream = octave + static_cast<std::uint64_t>(k);
            // Moving to the next cell reuses its shared end and hashes one new value. A jump or a
            // step back hashes both again, so any order of minutes gives right results, only more
            // slowly.
            o.a =
                (k > 0 && o.valid && cell == o.cell + 1) ? o.b : symmetric(mix(key_, stream, cell));
            o.b = k == 0 ? o.a : symmetric(mix(key_, stream, cell + 1));
            o.cell = cell;
            o.valid = true;
        }
        x +=
            kWeights[static_cast<std::size_t>(k)] * (o.a + (o.b - o.a) * octaveFraction(minute, k));
    }
    return x * m_->minuteVolatility;
}

// The starting day is one no minute can reach, so the first call loads both days.
HoleCursor::HoleCursor(std::uint64_t key) : key_(key), day_(INT64_MIN) {}

bool HoleCursor::at(std::int64_t minute) {
    const auto day = floorDiv(minute, kDayMinutes);
    if (day != day_) {
        // An outage lasts four hours at most, so only the minute's own day and the one before can
        // cover it. On moving forward one day, the current span simply becomes the previous one.
        if (day == day_ + 1) {
            previousFrom_ = currentFrom_;
            previousTo_ = currentTo_;
        } else {
            std::tie(previousFrom_, previousTo_) = holeOfDay(key_, day - 1);
        }
        std::tie(currentFrom_, currentTo_) = holeOfDay(key_, day);
        day_ = day;
    }
    return (minute >= previousFrom_ && minute < previousTo_) ||
           (minute >= currentFrom_ && minute < currentTo_);
}

}  // namespace detail

bool inHole(const MarketSpec& m, std::int64_t minuteIndex) {
    // Hashes the key and two days on each call; loops do better with one cursor.
    return detail::HoleCursor(marketKey(m)).at(minuteIndex);
}

namespace {

bool outsideListing(const MarketSpec& m, std::int64_t minuteIndex) {
    // The start of the minute decides, so a minute already running when the listing begins has no
    // bar.
    const auto startMs = minuteIndex * kMinuteMs;
    return startMs < m.listedMs || (m.delistedMs && startMs >= *m.delistedMs);
}

// `knownOpen`: toTicks(m, x0) when the caller has it already.
MinuteBar barFrom(const MarketSpec& m, std::uint64_t key, std::int64_t minuteIndex, double x0,
                  double x1, const std::int64_t* knownOpen = nullptr) {
    MinuteBar bar;
    bar.present = true;
    bar.open = knownOpen ? *knownOpen : toTicks(m, x0);
    bar.close = toTicks(m, x1);
    // Wicks reach a little beyond the body, never inside it.
    const double top = static_cast<double>(std::max(bar.open, bar.close));
    const double bottom = static_cast<double>(std::min(bar.open, bar.close));
    // A wick reaches less than 0.6 of the volatility: at 0.0009 and 650,000 ticks, under 351
    // ticks.
    const double up = m.minuteVolatility * 0.6 * unit(mix(key, wickUp, minuteIndex));
    const double down = m.minuteVolatility * 0.6 * unit(mix(key, wickDown, minuteIndex));
    // Taking open and close into the maximum, and into the minimum below, guarantees low <= open,
    // close <= high.
    bar.high = std::max<std::int64_t>({std::llround(top * (1 + up)), bar.open, bar.close});
    bar.low = std::max<std::int64_t>(
        1, std::min<std::int64_t>({std::llround(bottom * (1 - down)), bar.open, bar.close}));
    // Busier when the price moves.
    const double move = std::abs(x1 - x0) / m.minuteVolatility;
    // The random part runs from 0.3 to 1.7 and the movement part from 0.6 to 3.0, so volume lies
    // between about 0.18 and 5.1 times the typical figure, and never below one unit.
    const double factor =
        (0.3 + 1.4 * unit(mix(key, volume, minuteIndex))) * (0.6 + 0.8 * std::min(move, 3.0));
    bar.volume =
        std::max<std::int64_t>(1, std::llround(static_cast<double>(m.minuteVolumeUnits) * factor));
    return bar;
}

}  // namespace

MinuteBar minuteBar(const MarketSpec& m, std::int64_t minuteIndex) {
    if (outsideListing(m, minuteIndex) || inHole(m, minuteIndex)) return {};
    const auto key = marketKey(m);
    return barFrom(m, key, minuteIndex, logOffset(m, key, minuteIndex),
                   logOffset(m, key, minuteIndex + 1));
}

MinutePresence::MinutePresence(const MarketSpec& m) : m_(&m), holes_(marketKey(m)) {}

bool MinutePresence::at(std::int64_t minute) {
    return !outsideListing(*m_, minute) && !holes_.at(minute);
}

// Members are initialised in declaration order, and x0_ needs walker_, which needs key_, so keep
// that order in the class.
MinuteStream::MinuteStream(const MarketSpec& m, std::int64_t firstMinute)
    : m_(&m),
      key_(marketKey(m)),
      minute_(firstMinute),
      walker_(m, key_),
      presence_(m),
      x0_(walker_.at(firstMinute)) {}

MinuteBar MinuteStream::next() {
    const auto minute = minute_++;
    // Advances the walker through absent minutes too, so that x0_ is right when bars resume.
    const double x1 = walker_.at(minute + 1);
    MinuteBar bar;
    if (presence_.at(minute)) {
        bar = barFrom(*m_, key_, minute, x0_, x1, openKnown_ ? &openTicks_ : nullptr);
        openTicks_ = bar.close;  // the next minute opens at this close: one price less to compute
        openKnown_ = true;
    } else {
        // The stored close is out of date after an absent minute; the next open must be computed
        // from x0_.
        openKnown_ = false;
    }
    x0_ = x1;
    return bar;
}

void minuteBars(const MarketSpec& m, std::int64_t firstMinute, std::int64_t count,
                std::vector<MinuteBar>& out) {
    out.clear();
    // A negative count is clamped because its cast to size_t would request an enormous reserve;
    // the result is then empty.
    out.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    MinuteStream stream(m, firstMinute);
    for (std::int64_t i = 0; i < count; ++i) out.push_back(stream.next());
}

}  // namespace tavro::market

#include "market/funding.h"

#include <algorithm>
#include <cmath>

#include "market/hourly_cache.h"
#include "market/parallel_chunks.h"
#include "market/price_model.h"

namespace tavro::market {

namespace {
constexpr std::int64_t kBaseline = 1250;  // 0.0000125 per hour
constexpr std::int64_t kCap = 400'000;    // ±0.4 % per hour
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kHourMinutes = 60;
constexpr std::int64_t kTrendHours = 8;
constexpr std::int64_t kChunkHours = 4096;

// The rate of the hour starting at `minute`, from the prices at that minute and eight hours
// before. Premium: how far the price ran over those hours, in ticks relative to the level.
std::int64_t rateUnits(std::uint64_t key, std::int64_t minute, std::int64_t now,
                       std::int64_t before) {
    const double trend = static_cast<double>(now - before) / static_cast<double>(before);
    const double noise = static_cast<double>(mix(key, 0x46554e44, minute / 60) % 2001) - 1000.0;
    const auto rate = kBaseline + std::llround(trend * 50'000.0) + std::llround(noise * 0.8);
    return std::clamp<std::int64_t>(rate, -kCap, kCap);
}

// The rates of the hours [first, end): each hour's price serves its own rate and the one eight
// hours later; the prices are computed side by side, a chunk of hours per core.
void computeRates(const MarketSpec& m, std::int64_t first, std::int64_t end, std::int64_t* units) {
    const auto key = marketKey(m);
    const auto count = end - first + kTrendHours;
    std::vector<std::int64_t> prices(static_cast<std::size_t>(count));
    inParallel((count + kChunkHours - 1) / kChunkHours, [&](std::int64_t chunk) {
        for (auto i = chunk * kChunkHours; i < std::min(count, (chunk + 1) * kChunkHours); ++i)
            prices[static_cast<std::size_t>(i)] =
                priceAt(m, (first - kTrendHours + i) * kHourMinutes);
    });
    for (auto h = first; h < end; ++h) {
        const auto i = static_cast<std::size_t>(h - first);
        units[i] = rateUnits(key, h * kHourMinutes, prices[i + kTrendHours], prices[i]);
    }
}

HourlyCache<std::int64_t>& fundingCache() {
    static HourlyCache<std::int64_t> cache;
    return cache;
}

}  // namespace

decimal::Decimal fundingRate(const MarketSpec& m, std::int64_t hourMs) {
    const auto minute = hourMs / 60'000;
    return decimal::Decimal(rateUnits(marketKey(m), minute, priceAt(m, minute),
                                      priceAt(m, minute - kTrendHours * kHourMinutes)),
                            kFundingScale);
}

std::vector<std::int64_t> fundingUnits(const MarketSpec& m, std::int64_t fromHourMs,
                                       std::int64_t toHourMs) {
    std::vector<std::int64_t> out;
    fundingCache().get(m, fromHourMs / kHourMs, toHourMs / kHourMs, out,
                       [&](std::int64_t first, std::int64_t end, std::int64_t* units) {
                           computeRates(m, first, end, units);
                       });
    return out;
}

}  // namespace tavro::market

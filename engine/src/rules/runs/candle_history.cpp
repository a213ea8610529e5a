/*
 * Loads the candles and hourly funding rates of one market and describes how complete they are.
 * Candles are read from the warm-up on, funding from the start of the period. The source spans,
 * overlap and holes are then derived from what was loaded and cover the period alone, so they must
 * come after both reads.
 */
#include "rules/runs/candle_history.h"

#include <algorithm>
#include <cmath>

#include "market/candle_series.h"
#include "market/funding.h"
#include "market/market_directory.h"

namespace tavro::rules::runs {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kChunkMs = 30LL * 24 * kHourMs;

bool binanceLists(const market::MarketSpec& m) {
    // A coin name with a colon, or a listing at or after kHyperliquidFromMs, rules the "binance"
    // source out.
    return m.coin.find(':') == std::string_view::npos && m.listedMs < kHyperliquidFromMs;
}

double toDouble(const decimal::Decimal& d) {
    return static_cast<double>(d.units()) / std::pow(10.0, d.scale());
}

// Spans of [startMs, endMs) under each name, with how many of `times` fall in each.
std::vector<SourceSpan> spans(const market::MarketSpec& m, const std::string& interval,
                              std::int64_t startMs, std::int64_t endMs,
                              const std::vector<std::int64_t>& times) {
    std::vector<SourceSpan> out;
    auto add = [&](const char* source, std::int64_t from, std::int64_t to) {
        if (from >= to) return;
        const auto count =
            std::count_if(times.begin(), times.end(), [&](auto t) { return t >= from && t < to; });
        if (count > 0) out.push_back({interval, source, from, to, count});
    };
    // Clamping keeps the cut inside the period: a period wholly after the switch gets an empty
    // "binance" span, one wholly before it an empty "hyperliquid" span, and add drops empty spans.
    // It needs startMs <= endMs.
    const auto cut = binanceLists(m) ? std::clamp(kHyperliquidFromMs, startMs, endMs) : startMs;
    add("binance", startMs, cut);
    add("hyperliquid", cut, endMs);
    return out;
}

void findHoles(History& h, std::int64_t intervalMs, std::int64_t startMs, std::int64_t endMs) {
    // expected is the next open time due. With hourly candles at 0h and 3h and an end at 5h, the
    // holes are 1h to 3h (2 missing) and 4h to 5h (1 missing). The search relies on ascending
    // times.
    auto expected = startMs;
    auto note = [&](std::int64_t to) {
        if (to <= expected) return;
        const auto missing = (to - expected) / intervalMs;
        h.missingCandles += missing;
        // The list is capped, but missingCandles keeps counting beyond the cap.
        if (h.holes.size() < kHolesListed) h.holes.push_back({expected, to, missing});
    };
    const auto& t = h.bars.t;
    for (auto it = std::lower_bound(t.begin(), t.end(), startMs); it != t.end() && *it < endMs;
         ++it) {
        note(*it);
        expected = *it + intervalMs;
    }
    note(endMs);
}

}  // namespace

History readHistory(const market::MarketSpec& m, const std::string& interval,
                    std::int64_t intervalMs, std::int64_t warmupFromMs, std::int64_t startMs,
                    std::int64_t endMs, const ReadProgress& progress) {
    History h;
    h.bars.intervalMs = intervalMs;
    const double tick = std::pow(10.0, m.priceDecimals), unit = std::pow(10.0, m.sizeDecimals);
    const market::Interval iv{interval, intervalMs};
    // Rounded down to whole candles: a 7-day interval gives chunks of 28 days. An interval over 30
    // days would round to 0 and the loop would not advance, hence the minimum of one interval.
    const auto chunk = std::max(intervalMs, kChunkMs / intervalMs * intervalMs);
    const auto total = std::max<std::int64_t>(1, endMs - warmupFromMs);
    h.bars.reserve(static_cast<std::size_t>(total / intervalMs + 1));
    // In chunks, so that memory stays bounded and progress can be told.
    for (auto from = warmupFromMs; from < endMs; from += chunk) {
        const auto to = std::min(endMs, from + chunk);
        const auto list = market::candles(m, iv, to, static_cast<int>((to - from) / intervalMs));
        for (const auto& c : list) {
            // The request gives an end and a count, not a start; a candle before from would repeat
            // an earlier chunk or precede the warm-up.
            if (c.t < from) continue;
            h.bars.push(c.t, c.open / tick, c.high / tick, c.low / tick, c.close / tick,
                        c.volume / unit);
        }
        if (progress)
            progress(double(to - warmupFromMs) / double(total),
                     static_cast<std::int64_t>(h.bars.size()));
    }
    // Rounds the start up to a full hour: 10:20 begins at 11:00.
    for (auto hour = (startMs + kHourMs - 1) / kHourMs * kHourMs; hour < endMs; hour += kHourMs)
        if (market::listedAt(m, hour))
            h.funding.push_back({hour, toDouble(market::fundingRate(m, hour))});

    std::vector<std::int64_t> inPeriod;
    for (auto t : h.bars.t)
        if (t >= startMs && t + intervalMs <= endMs) inPeriod.push_back(t);
    h.periodCandles = static_cast<std::int64_t>(inPeriod.size());
    h.sources = spans(m, interval, startMs, endMs, inPeriod);
    std::vector<std::int64_t> hours;
    for (const auto& f : h.funding) hours.push_back(f.hourMs);
    h.fundingSources = spans(m, "", startMs, endMs, hours);
    // True when the period meets the kOverlapMs window that follows the switch.
    if (binanceLists(m) && startMs < kHyperliquidFromMs + kOverlapMs &&
        endMs > kHyperliquidFromMs) {
        const auto from = std::max(startMs, kHyperliquidFromMs),
                   to = std::min(endMs, kHyperliquidFromMs + kOverlapMs);
        const auto common = std::count_if(inPeriod.begin(), inPeriod.end(),
                                          [&](auto t) { return t >= from && t < to; });
        // One simulated market serves both names, so their closes agree to the tick.
        if (common > 0) h.overlap.push_back({interval, common, 0.0});
    }
    findHoles(h, intervalMs, startMs, endMs);
    return h;
}

}  // namespace tavro::rules::runs

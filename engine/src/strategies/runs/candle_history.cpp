/*
 * Reads a market's candles, warm-up included, into the backtester's columns, then adds what the
 * period needs: hourly funding, the sources behind each stretch, their overlap and the missing
 * candles. Candles go through a sink that sizes the columns once and fills them by index.
 * Everything after that relies on candle times being sorted, as it finds its bounds by binary
 * search.
 */
#include "strategies/runs/candle_history.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "market/candle_series.h"
#include "market/funding.h"
#include "market/market_directory.h"
#include "market/parallel_chunks.h"

namespace tavro::rules::runs {
namespace {

constexpr std::int64_t kHourMs = 3'600'000;
// Counted in candles: from this size on, each column is resized as its own parallel task.
constexpr std::size_t kColumnsSideBySide = 1 << 18;

// A market counts as listed there when its coin has no colon and it was listed before
// `kHyperliquidFromMs`.
bool binanceLists(const market::MarketSpec& m) {
    return m.coin.find(':') == std::string_view::npos && m.listedMs < kHyperliquidFromMs;
}

// Spans of [startMs, endMs) under each name, with how many of `times` (sorted) fall in each.
std::vector<SourceSpan> spans(const market::MarketSpec& m, const std::string& interval,
                              std::int64_t startMs, std::int64_t endMs,
                              std::span<const std::int64_t> times) {
    std::vector<SourceSpan> out;
    auto add = [&](const char* source, std::int64_t from, std::int64_t to) {
        if (from >= to) return;
        const auto count = std::lower_bound(times.begin(), times.end(), to) -
                           std::lower_bound(times.begin(), times.end(), from);
        if (count > 0) out.push_back({interval, source, from, to, count});
    };
    // The clamp covers every case: a period wholly before the change of source puts the cut at its
    // end, one wholly after puts it at its start, and the empty side is skipped by `add`. Spans
    // exclude their end, so a candle right at the cut is counted once. `startMs` must not exceed
    // `endMs`.
    const auto cut = binanceLists(m) ? std::clamp(kHyperliquidFromMs, startMs, endMs) : startMs;
    add("binance", startMs, cut);
    add("hyperliquid", cut, endMs);
    return out;
}

// Candles straight into the backtester's columns, in the market's units.
class BarsSink final : public market::CandleSink {
  public:
    BarsSink(backtest::Bars& bars, const market::MarketSpec& m, bool withVolume)
        : bars_(bars),
          tick_(std::pow(10.0, m.priceDecimals)),
          unit_(std::pow(10.0, m.sizeDecimals)),
          withVolume_(withVolume) {}
    // Five years of minutes are 126 MB of columns: their pages are first touched side by side.
    void size(std::size_t count) override {
        std::vector<double>* prices[] = {&bars_.open, &bars_.high, &bars_.low, &bars_.close,
                                         &bars_.volume};
        // Volume comes last in `prices`, after the times at column 0, so stopping at 5 columns
        // leaves it empty. Each call touches a different vector, which is what allows them to run
        // in parallel.
        const std::int64_t columns = withVolume_ ? 6 : 5;
        const auto column = [&](std::int64_t i) {
            if (i == 0)
                bars_.t.resize(count);
            else
                prices[i - 1]->resize(count);
        };
        if (count < kColumnsSideBySide) {
            for (std::int64_t i = 0; i < columns; ++i) column(i);
        } else {
            market::inParallel(columns, column);
        }
    }
    // `size` must have run first, as nothing here grows the columns. With 2 price decimals,
    // `tick_` is 100 and 123456 becomes 1234.56.
    void put(std::size_t i, const market::Candle& c) override {
        bars_.t[i] = c.t;
        bars_.open[i] = c.open / tick_;
        bars_.high[i] = c.high / tick_;
        bars_.low[i] = c.low / tick_;
        bars_.close[i] = c.close / tick_;
        if (withVolume_) bars_.volume[i] = c.volume / unit_;
    }

  private:
    backtest::Bars& bars_;
    double tick_, unit_;
    bool withVolume_;
};

// Walks the period with the time at which the next candle is due. With one-minute candles at 0, 60
// 000 and 240 000, the last one comes when 120 000 was due: a hole of 2 candles up to 240 000. The
// closing `note` catches candles missing at the end, or the whole period when there are none.
void findHoles(History& h, std::int64_t intervalMs, std::int64_t startMs, std::int64_t endMs) {
    auto expected = startMs;
    auto note = [&](std::int64_t to) {
        if (to <= expected) return;
        const auto missing = (to - expected) / intervalMs;
        h.missingCandles += missing;
        // Holes past the limit are no longer listed, but their candles still count in
        // `missingCandles`.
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
                    std::int64_t endMs, const ReadProgress& progress, bool withVolume) {
    History h;
    h.bars.intervalMs = intervalMs;
    BarsSink sink(h.bars, m, withVolume);
    const auto expected = std::max<std::int64_t>(0, endMs - warmupFromMs) / intervalMs;
    market::candleSpan(m, market::Interval{interval, intervalMs}, warmupFromMs, endMs, sink,
                       [&](double share) {
                           // Chunks end out of order: the candles kept so far, as a share.
                           if (progress) progress(share, std::llround(share * double(expected)));
                       });
    // The counts given so far were estimates from the length of the span; this last one is the
    // number of candles really read.
    if (progress) progress(1.0, static_cast<std::int64_t>(h.bars.size()));

    // The first whole hour at or after the start: 01:30 gives 02:00, and 02:00 stays as it is.
    const auto firstHour = (startMs + kHourMs - 1) / kHourMs * kHourMs;
    if (firstHour < endMs) {
        const auto units =
            market::fundingUnits(m, firstHour, (endMs + kHourMs - 1) / kHourMs * kHourMs);
        const double scale = std::pow(10.0, market::kFundingScale);
        for (std::size_t i = 0; i < units.size(); ++i) {
            const auto hour = firstHour + static_cast<std::int64_t>(i) * kHourMs;
            // Entry i of `units` belongs to hour i after `firstHour`, so hours when the market was
            // not listed are skipped here without shifting the others.
            if (market::listedAt(m, hour))
                h.funding.push_back({hour, static_cast<double>(units[i]) / scale});
        }
    }

    // The period's candles: those opening from its start that end by its end.
    const auto& t = h.bars.t;
    const auto inPeriod = std::span<const std::int64_t>(t).subspan(
        static_cast<std::size_t>(std::lower_bound(t.begin(), t.end(), startMs) - t.begin()));
    // A candle opening at `endMs - intervalMs` ends right at the period's end and is kept; one
    // opening later would run past it. `period` is a view of `h.bars.t`, which must not be resized
    // while it is in use.
    const auto period = inPeriod.first(static_cast<std::size_t>(
        std::upper_bound(inPeriod.begin(), inPeriod.end(), endMs - intervalMs) - inPeriod.begin()));
    h.periodCandles = static_cast<std::int64_t>(period.size());
    h.sources = spans(m, interval, startMs, endMs, period);
    std::vector<std::int64_t> hours;
    hours.reserve(h.funding.size());
    for (const auto& f : h.funding) hours.push_back(f.hourMs);
    h.fundingSources = spans(m, "", startMs, endMs, hours);
    // Together, these two tests ensure that `from` comes before `to` below for any period that is
    // not empty.
    if (binanceLists(m) && startMs < kHyperliquidFromMs + kOverlapMs &&
        endMs > kHyperliquidFromMs) {
        const auto from = std::max(startMs, kHyperliquidFromMs),
                   to = std::min(endMs, kHyperliquidFromMs + kOverlapMs);
        const auto common = std::lower_bound(period.begin(), period.end(), to) -
                            std::lower_bound(period.begin(), period.end(), from);
        // One simulated market serves both names, so their closes agree to the tick.
        if (common > 0) h.overlap.push_back({interval, common, 0.0});
    }
    findHoles(h, intervalMs, startMs, endMs);
    return h;
}

}  // namespace tavro::rules::runs

/*
 * Stores candles as parallel columns and folds fine candles into coarser ones in one forward pass,
 * which compares each candle only with the newest group and so needs its input oldest first.
 */
#include "rules/backtest/bars.h"

#include <algorithm>

namespace tavro::rules::backtest {

void Bars::reserve(std::size_t n) {
    t.reserve(n);
    open.reserve(n);
    high.reserve(n);
    low.reserve(n);
    close.reserve(n);
    volume.reserve(n);
}

void Bars::push(std::int64_t time, double o, double h, double l, double c, double v) {
    t.push_back(time);
    open.push_back(o);
    high.push_back(h);
    low.push_back(l);
    close.push_back(c);
    volume.push_back(v);
}

namespace {
// Division truncates toward zero, so a negative time off the grid steps down once more: -1 with
// step 60000 gives -60000, not 0.
std::int64_t floorTo(std::int64_t t, std::int64_t step) {
    const auto q = t / step;
    return (t % step != 0 && t < 0 ? q - 1 : q) * step;
}
}  // namespace

Bars aggregate(const Bars& bars, std::int64_t intervalMs) {
    Bars out;
    out.intervalMs = intervalMs;
    // Only a capacity estimate: holes can spread few candles over more groups, and the columns
    // then grow.
    out.reserve(bars.size() * static_cast<std::size_t>(bars.intervalMs) /
                    static_cast<std::size_t>(intervalMs) +
                1);
    const bool volume = bars.hasVolume();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto start = floorTo(bars.t[i], intervalMs);
        if (out.t.empty() || out.t.back() != start) {
            out.push(start, bars.open[i], bars.high[i], bars.low[i], bars.close[i],
                     volume ? bars.volume[i] : 0);
            continue;
        }
        out.high.back() = std::max(out.high.back(), bars.high[i]);
        out.low.back() = std::min(out.low.back(), bars.low[i]);
        out.close.back() = bars.close[i];
        if (volume) out.volume.back() += bars.volume[i];
    }
    // Drops the placeholder zeros, so hasVolume() doesn't take them for real volume.
    if (!volume) out.volume = Series();
    return out;
}

}  // namespace tavro::rules::backtest

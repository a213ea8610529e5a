#pragma once
// Candles as the backtester reads them: columns, oldest first, prices in the market's units, with
// their interval. A missing candle (a hole in the history) is simply absent. `volume` is empty
// when the history was read for rules that do not read it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rules/evaluator.h"

namespace tavro::rules::backtest {

// The rules evaluator reads them as they are, without a copy.
struct Bars : Candles {
    std::int64_t intervalMs = 0;

    std::size_t size() const { return t.size(); }
    bool hasVolume() const { return volume.size() == t.size(); }
    void reserve(std::size_t n);
    void push(std::int64_t time, double o, double h, double l, double c, double v);
};

// `bars` grouped into candles of `intervalMs` (a multiple of theirs), aligned on the epoch as
// every candle of the market is: open of the first, close of the last, extremes, summed volume
// (none when `bars` have none).
Bars aggregate(const Bars& bars, std::int64_t intervalMs);

}  // namespace tavro::rules::backtest

#pragma once
// The indicators of the rules format, each over a whole series at once: value i uses candles up to
// i only, and is NaN until enough candles exist.
#include <vector>

#include "rules/evaluate/bars.h"

namespace tavro::rules::evaluate {

using Series = std::vector<double>;

Series sma(const Series& source, int period);
// Seeded with the SMA of the first `period` values.
Series ema(const Series& source, int period);
// Wilder's smoothing; 100 when nothing fell, 50 when nothing moved.
Series rsi(const Series& close, int period);

enum class MacdLine { macd, signal, histogram };
Series macd(const Series& close, int fast, int slow, int signal, MacdLine line);

enum class Band { upper, middle, lower };
// Population standard deviation over the window.
Series bollinger(const Series& close, int period, double stdDev, Band band);
// Wilder's smoothing of the true range, seeded with the mean of the first `period` ranges.
Series atr(const Bars& bars, int period);
// Highest high and lowest low of the last `period` candles, the current one included.
Series donchian(const Bars& bars, int period, Band band);
// The close's change over `period` candles, in %.
Series change(const Series& close, int period);

}  // namespace tavro::rules::evaluate

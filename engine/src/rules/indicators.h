#pragma once
// The indicators of the rules format as pure functions over price columns. Each answers a series
// as long as its input, NaN where the history is still too short (a value that does not exist yet
// is never guessed). The backtester and live runs read the same functions, so they agree.
#include <vector>

namespace tavro::rules {

using Series = std::vector<double>;

Series sma(const Series& values, int period);
// Seeded with the simple average of the first `period` values, then smoothed by 2 / (period + 1).
Series ema(const Series& values, int period);
// Wilder's RSI: 100 when there was no loss over the smoothing, 50 when nothing moved.
Series rsi(const Series& closes, int period);

struct Macd {
    Series macd, signal, histogram;
};
Macd macd(const Series& closes, int fast, int slow, int signal);

struct Bands {
    Series upper, middle, lower;
};
// Middle: the simple average; bands at `stdDev` population standard deviations.
Bands bollinger(const Series& closes, int period, double stdDev);
// Highest high and lowest low of the last `period` candles, the current one included.
Bands donchian(const Series& highs, const Series& lows, int period);

// Wilder's average true range; the first true range is the first candle's high − low.
Series atr(const Series& highs, const Series& lows, const Series& closes, int period);

// The close's change over `period` candles, in percent.
Series change(const Series& closes, int period);

}  // namespace tavro::rules

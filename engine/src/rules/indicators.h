#pragma once
// The indicators of the rules format as pure functions over price columns. Each answers a series
// as long as its input, NaN where the history is still too short (a value that does not exist yet
// is never guessed). The backtester and live runs read the same functions, so they agree.
//
// Averages over a window keep compensated running sums: a window's value does not depend on how
// much history came before it (to the last bit or so), which keeps levels put on the tick the same
// whatever the warm-up. Each function also has a form that writes into a caller's buffer of the
// input's length, so that a replay reuses its memory.
#include <span>
#include <vector>

namespace tavro::rules {

using Series = std::vector<double>;
using Column = std::span<const double>;
using Out = std::span<double>;

Series sma(const Series& values, int period);
void sma(Column values, int period, Out out);
// Seeded with the simple average of the first `period` values, then smoothed by 2 / (period + 1).
Series ema(const Series& values, int period);
void ema(Column values, int period, Out out);
// Wilder's RSI: 100 when there was no loss over the smoothing, 50 when nothing moved.
Series rsi(const Series& closes, int period);
void rsi(Column closes, int period, Out out);

struct Macd {
    Series macd, signal, histogram;
};
Macd macd(const Series& closes, int fast, int slow, int signal);
// `scratch` is one more buffer of the input's length.
void macd(Column closes, int fast, int slow, int signal, Out macdLine, Out signalLine,
          Out histogram, Out scratch);

struct Bands {
    Series upper, middle, lower;
};
// Middle: the simple average; bands at `stdDev` population standard deviations.
Bands bollinger(const Series& closes, int period, double stdDev);
// The upper and lower bands around `middle` (the simple average of `closes` over `period`).
void bollingerBands(Column closes, Column middle, int period, double stdDev, Out upper,
                    Out lower);
// Highest high and lowest low of the last `period` candles, the current one included.
Bands donchian(const Series& highs, const Series& lows, int period);
void donchian(Column highs, Column lows, int period, Out upper, Out middle, Out lower);

// Wilder's average true range; the first true range is the first candle's high − low.
Series atr(const Series& highs, const Series& lows, const Series& closes, int period);
void atr(Column highs, Column lows, Column closes, int period, Out out);

// The close's change over `period` candles, in percent.
Series change(const Series& closes, int period);
void change(Column closes, int period, Out out);

}  // namespace tavro::rules

#include "rules/indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tavro::rules {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The rounding error of the product p = a × b, exactly (Dekker's splitting: what fma(a, b, −p)
// gives, without a call where the target has no fused multiply-add).
double productError(double a, double b, double p) {
    constexpr double kSplit = 134217729.0;  // 2^27 + 1
    const double ca = kSplit * a, cb = kSplit * b;
    const double aHigh = ca - (ca - a), aLow = a - aHigh;
    const double bHigh = cb - (cb - b), bLow = b - bHigh;
    return ((aHigh * bHigh - p) + aHigh * bLow + aLow * bHigh) + aLow * bLow;
}

// The squares of a window, exactly: each product and its rounding error.
void addSquare(CompensatedSum& s, double x) {
    const double p = x * x;
    s.add(p);
    s.compensation += productError(x, x, p);
}
void subtractSquare(CompensatedSum& s, double x) {
    const double p = x * x;
    s.add(-p);
    s.compensation -= productError(x, x, p);
}

// The first index from which `period` values in a row are defined, or the size when none.
std::size_t firstRun(Column v, int period) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        run = std::isnan(v[i]) ? 0 : run + 1;
        if (run == static_cast<std::size_t>(period)) return i + 1 - run;
    }
    return v.size();
}

Series sized(std::size_t n) { return Series(n); }

}  // namespace

void sma(Column values, int period, Out out) {
    RunningSma running(values, period, out);
    running.run(0, values.size());
}

void ema(Column values, int period, Out out) {
    const auto n = values.size();
    const std::size_t start = firstRun(values, period);
    const auto p = static_cast<std::size_t>(period);
    const auto seeded = std::min(n, start + p - 1);
    std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(seeded), kNaN);
    if (start + p > n) return;
    double sum = 0;
    for (std::size_t i = start; i < start + p; ++i) sum += values[i];
    double value = sum / period;
    out[start + p - 1] = value;
    const double alpha = 2.0 / (period + 1);
    for (std::size_t i = start + p; i < n; ++i) out[i] = value = value + alpha * (values[i] - value);
}

void rsi(Column closes, int period, Out out) {
    RunningRsi running(closes, period, out);
    running.run(0, closes.size());
}

void macd(Column closes, int fast, int slow, int signal, Out macdLine, Out signalLine,
          Out histogram, Out scratch) {
    ema(closes, fast, macdLine);
    ema(closes, slow, scratch);
    for (std::size_t i = 0; i < closes.size(); ++i) macdLine[i] -= scratch[i];
    ema(macdLine, signal, signalLine);
    for (std::size_t i = 0; i < closes.size(); ++i) histogram[i] = macdLine[i] - signalLine[i];
}

// The deviation from running sums of the values and of their squares: n·Σx² − (Σx)² is the window's
// n² × variance, taken from the two compensated sums without cancelling their digits away.
void bollingerBands(Column closes, Column middle, int period, double stdDev, Out upper,
                    Out lower) {
    const auto p = static_cast<std::size_t>(period);
    const double n = period;
    const bool wantsUpper = !upper.empty(), wantsLower = !lower.empty();
    CompensatedSum sum, squares;
    std::size_t valid = 0;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        const double v = closes[i];
        if (wantsUpper) upper[i] = kNaN;
        if (wantsLower) lower[i] = kNaN;
        if (std::isnan(v)) {
            sum = squares = {};
            valid = 0;
            continue;
        }
        sum.add(v);
        addSquare(squares, v);
        if (++valid > p) {
            sum.add(-closes[i - p]);
            subtractSquare(squares, closes[i - p]);
        }
        if (valid < p) continue;
        // n·Σx² and (Σx)², each as a rounded value and its error.
        const double a = n * squares.sum, aError = productError(n, squares.sum, a);
        const double b = sum.sum * sum.sum, bError = productError(sum.sum, sum.sum, b);
        const double spread = (a - b) + (aError - bError + n * squares.compensation -
                                         2 * sum.sum * sum.compensation -
                                         sum.compensation * sum.compensation);
        const double sd = std::sqrt(std::max(0.0, spread) / (n * n));
        if (wantsUpper) upper[i] = middle[i] + stdDev * sd;
        if (wantsLower) lower[i] = middle[i] - stdDev * sd;
    }
}

// The extremes of every window in three comparisons per candle (van Herk, Gil and Werman): in
// blocks of `period` candles, the window ending at i is the end of the block holding its first
// candle (from that candle on) and the start of the block holding i (up to i).
namespace {
template <typename Better>
void windowExtremes(Column v, std::size_t p, Out fromEnd, Out out, Better better) {
    const auto n = v.size();
    for (std::size_t blockEnd = n; blockEnd > 0;) {
        const auto blockStart = (blockEnd - 1) / p * p;
        double best = v[blockEnd - 1];
        for (auto k = blockEnd; k-- > blockStart;) fromEnd[k] = best = better(v[k], best);
        blockEnd = blockStart;
    }
    double best = 0;
    for (std::size_t i = 0, inBlock = 0; i < n; ++i) {
        best = inBlock == 0 ? v[i] : better(v[i], best);
        if (++inBlock == p) inBlock = 0;
        out[i] = i + 1 >= p ? better(fromEnd[i + 1 - p], best) : kNaN;
    }
}
}  // namespace

void highest(Column highs, int period, Out out, Out scratch) {
    windowExtremes(highs, static_cast<std::size_t>(period), scratch, out,
                   [](double a, double b) { return std::max(a, b); });
}

void lowest(Column lows, int period, Out out, Out scratch) {
    windowExtremes(lows, static_cast<std::size_t>(period), scratch, out,
                   [](double a, double b) { return std::min(a, b); });
}

void donchian(Column highs, Column lows, int period, Out upper, Out middle, Out lower) {
    highest(highs, period, upper, middle);
    lowest(lows, period, lower, middle);
    for (std::size_t i = 0; i < highs.size(); ++i) middle[i] = (upper[i] + lower[i]) / 2;
}

void atr(Column highs, Column lows, Column closes, int period, Out out) {
    RunningAtr running(highs, lows, closes, period, out);
    running.run(0, highs.size());
}

void change(Column closes, int period, Out out) {
    const auto p = static_cast<std::size_t>(period);
    for (std::size_t i = 0; i < closes.size(); ++i)
        out[i] = i >= p && closes[i - p] != 0 ? (closes[i] - closes[i - p]) / closes[i - p] * 100
                                              : kNaN;
}

Series sma(const Series& values, int period) {
    auto out = sized(values.size());
    sma(values, period, out);
    return out;
}

Series ema(const Series& values, int period) {
    auto out = sized(values.size());
    ema(values, period, out);
    return out;
}

Series rsi(const Series& closes, int period) {
    auto out = sized(closes.size());
    rsi(closes, period, out);
    return out;
}

Macd macd(const Series& closes, int fast, int slow, int signal) {
    const auto n = closes.size();
    Macd out{sized(n), sized(n), sized(n)};
    auto scratch = sized(n);
    macd(closes, fast, slow, signal, out.macd, out.signal, out.histogram, scratch);
    return out;
}

Bands bollinger(const Series& closes, int period, double stdDev) {
    const auto n = closes.size();
    Bands out{sized(n), sma(closes, period), sized(n)};
    bollingerBands(closes, out.middle, period, stdDev, out.upper, out.lower);
    return out;
}

Bands donchian(const Series& highs, const Series& lows, int period) {
    const auto n = highs.size();
    Bands out{sized(n), sized(n), sized(n)};
    donchian(highs, lows, period, out.upper, out.middle, out.lower);
    return out;
}

Series atr(const Series& highs, const Series& lows, const Series& closes, int period) {
    auto out = sized(highs.size());
    atr(highs, lows, closes, period, out);
    return out;
}

Series change(const Series& closes, int period) {
    auto out = sized(closes.size());
    change(closes, period, out);
    return out;
}

}  // namespace tavro::rules

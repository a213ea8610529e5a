/*
 * Computes indicators as series of the same length as their input, so that an index means the same
 * candle in both and undefined places hold NaN. Most work by updating a running state from one
 * candle to the next instead of rescanning the window. RSI and ATR share one smoothing helper, and
 * MACD is built from three passes of the EMA. Periods must be at least 1, since they serve as
 * divisors and window lengths.
 */
#include "rules/evaluate/indicators.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace tavro::rules::evaluate {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Gives the size of the series when all of it is NaN. Only leading gaps are skipped; a NaN further
// on would stay in a running sum for good.
std::size_t firstDefined(const Series& s) {
  std::size_t i = 0;
  while (i < s.size() && std::isnan(s[i])) ++i;
  return i;
}

// Wilder's running mean: seeded with the plain mean of the first `period` values from `from`.
Series wilder(const Series& x, std::size_t from, int period) {
  Series out(x.size(), kNaN);
  const auto p = static_cast<std::size_t>(period);
  // Too few values for a seed: the whole result stays NaN.
  if (x.size() < from + p) return out;
  double sum = 0;
  for (std::size_t i = from; i < from + p; ++i) sum += x[i];
  double avg = sum / period;
  out[from + p - 1] = avg;
  for (std::size_t i = from + p; i < x.size(); ++i) {
    // With period 2, a mean of 3 and a next value of 4.5: (3 × 1 + 4.5) / 2 = 3.75.
    avg = (avg * (period - 1) + x[i]) / period;
    out[i] = avg;
  }
  return out;
}

}  // namespace

Series sma(const Series& source, int period) {
  Series out(source.size(), kNaN);
  const auto p = static_cast<std::size_t>(period);
  const auto from = firstDefined(source);
  double sum = 0;
  for (std::size_t i = from; i < source.size(); ++i) {
    sum += source[i];
    // The value leaving the window is taken off, so a step costs the same whatever the period.
    if (i >= from + p) sum -= source[i - p];
    if (i + 1 >= from + p) out[i] = sum / period;
  }
  return out;
}

Series ema(const Series& source, int period) {
  Series out(source.size(), kNaN);
  const auto p = static_cast<std::size_t>(period);
  const auto from = firstDefined(source);
  if (source.size() < from + p) return out;
  double value = 0;
  for (std::size_t i = from; i < from + p; ++i) value += source[i];
  value /= period;
  out[from + p - 1] = value;
  const double alpha = 2.0 / (period + 1);
  for (std::size_t i = from + p; i < source.size(); ++i) {
    // Moves the average part of the way to the new value: period 3 gives alpha 0.5, so 11 followed
    // by 13 gives 12.
    value += alpha * (source[i] - value);
    out[i] = value;
  }
  return out;
}

Series rsi(const Series& close, int period) {
  // Index 0 has no change and stays NaN, so smoothing starts at 1 and the first RSI falls at index
  // `period`.
  Series gains(close.size(), kNaN), losses(close.size(), kNaN);
  for (std::size_t i = 1; i < close.size(); ++i) {
    const double d = close[i] - close[i - 1];
    gains[i] = d > 0 ? d : 0;
    losses[i] = d < 0 ? -d : 0;
  }
  const auto up = wilder(gains, 1, period);
  const auto down = wilder(losses, 1, period);
  Series out(close.size(), kNaN);
  for (std::size_t i = 0; i < close.size(); ++i) {
    if (std::isnan(up[i])) continue;
    // Kept apart because the ratio below would divide by zero.
    if (down[i] == 0) out[i] = up[i] == 0 ? 50 : 100;
    else out[i] = 100 - 100 / (1 + up[i] / down[i]);
  }
  return out;
}

Series macd(const Series& close, int fast, int slow, int signal, MacdLine line) {
  const auto f = ema(close, fast);
  const auto s = ema(close, slow);
  Series m(close.size(), kNaN);
  for (std::size_t i = 0; i < close.size(); ++i) m[i] = f[i] - s[i];  // NaN while either is
  if (line == MacdLine::macd) return m;
  // The EMA skips the leading NaNs of `m`, so its seed is the first `signal` real differences:
  // with 12, 26 and 9 the signal line starts at index 25 + 8 = 33.
  auto sig = ema(m, signal);
  if (line == MacdLine::signal) return sig;
  for (std::size_t i = 0; i < sig.size(); ++i) sig[i] = m[i] - sig[i];
  return sig;
}

Series bollinger(const Series& close, int period, double stdDev, Band band) {
  Series out(close.size(), kNaN);
  const auto p = static_cast<std::size_t>(period);
  if (close.size() < p) return out;
  // Sums of deviations from a reference close, taken again every so often so that squares of
  // large prices never cancel each other out.
  double ref = 0, sum = 0, sumSq = 0;
  for (std::size_t i = p - 1; i < close.size(); ++i) {
    // The first full window has no sums to update yet, so it too is summed from scratch.
    if (i == p - 1 || (i % 1024) == 0) {
      ref = close[i];
      sum = sumSq = 0;
      for (std::size_t k = i + 1 - p; k <= i; ++k) {
        const double d = close[k] - ref;
        sum += d;
        sumSq += d * d;
      }
    } else {
      // Both closes are measured from the reference the sums were built on; mixing references
      // would corrupt them.
      const double in = close[i] - ref, out0 = close[i - p] - ref;
      sum += in - out0;
      sumSq += in * in - out0 * out0;
    }
    const double mean = sum / period;
    // Rounding can take the variance of a flat window slightly below zero, and the square root
    // would then be NaN.
    const double variance = std::max(0.0, sumSq / period - mean * mean);
    const double middle = ref + mean;
    const double width = stdDev * std::sqrt(variance);
    out[i] = band == Band::middle ? middle : band == Band::upper ? middle + width : middle - width;
  }
  return out;
}

Series atr(const Bars& bars, int period) {
  Series range(bars.size(), kNaN);
  for (std::size_t i = 0; i < bars.size(); ++i) {
    double r = bars.high[i] - bars.low[i];
    // The first candle has no previous close, so its range is just high minus low.
    if (i > 0) {
      r = std::max({r, std::abs(bars.high[i] - bars.close[i - 1]), std::abs(bars.low[i] - bars.close[i - 1])});
    }
    range[i] = r;
  }
  return wilder(range, 0, period);
}

Series donchian(const Bars& bars, int period, Band band) {
  Series out(bars.size(), kNaN);
  const auto p = static_cast<std::size_t>(period);
  // Highs fall and lows rise from front to back, so each front is the window's extreme. A candle
  // is dropped once a later one is at least as extreme, as it can never be the extreme again.
  std::deque<std::size_t> highs, lows;  // indexes of a monotonic window
  for (std::size_t i = 0; i < bars.size(); ++i) {
    while (!highs.empty() && bars.high[highs.back()] <= bars.high[i]) highs.pop_back();
    highs.push_back(i);
    while (!lows.empty() && bars.low[lows.back()] >= bars.low[i]) lows.pop_back();
    lows.push_back(i);
    // The window advances one candle per step, so at most one index expires.
    if (highs.front() + p <= i) highs.pop_front();
    if (lows.front() + p <= i) lows.pop_front();
    if (i + 1 < p) continue;
    const double up = bars.high[highs.front()], down = bars.low[lows.front()];
    out[i] = band == Band::upper ? up : band == Band::lower ? down : (up + down) / 2;
  }
  return out;
}

Series change(const Series& close, int period) {
  Series out(close.size(), kNaN);
  const auto p = static_cast<std::size_t>(period);
  // An earlier close of zero leaves NaN, as the change would have no finite value.
  for (std::size_t i = p; i < close.size(); ++i)
    if (close[i - p] != 0) out[i] = (close[i] / close[i - p] - 1) * 100;
  return out;
}

}  // namespace tavro::rules::evaluate

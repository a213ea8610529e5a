#include "rules/indicators.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>

namespace tavro::rules {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Series blank(std::size_t n) { return Series(n, kNaN); }

// The first index from which `period` values in a row are defined, or the size when none.
std::size_t firstRun(const Series& v, int period) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        run = std::isnan(v[i]) ? 0 : run + 1;
        if (run == static_cast<std::size_t>(period)) return i + 1 - run;
    }
    return v.size();
}

// Wilder's smoothing of `v` from `start`: the mean of the first `period` values, then
// (previous × (period − 1) + value) / period.
Series wilder(const Series& v, std::size_t start, int period) {
    Series out = blank(v.size());
    const auto p = static_cast<std::size_t>(period);
    if (start + p > v.size()) return out;
    double sum = 0;
    for (std::size_t i = start; i < start + p; ++i) sum += v[i];
    double avg = sum / period;
    out[start + p - 1] = avg;
    for (std::size_t i = start + p; i < v.size(); ++i)
        out[i] = avg = (avg * (period - 1) + v[i]) / period;
    return out;
}

}  // namespace

Series sma(const Series& values, int period) {
    Series out = blank(values.size());
    const auto p = static_cast<std::size_t>(period);
    double sum = 0;
    std::size_t valid = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (std::isnan(values[i])) {
            sum = 0;
            valid = 0;
            continue;
        }
        sum += values[i];
        if (++valid > p) sum -= values[i - p];
        if (valid >= p) out[i] = sum / period;
    }
    return out;
}

Series ema(const Series& values, int period) {
    Series out = blank(values.size());
    const std::size_t start = firstRun(values, period);
    const auto p = static_cast<std::size_t>(period);
    if (start + p > values.size()) return out;
    double sum = 0;
    for (std::size_t i = start; i < start + p; ++i) sum += values[i];
    double value = sum / period;
    out[start + p - 1] = value;
    const double alpha = 2.0 / (period + 1);
    for (std::size_t i = start + p; i < values.size(); ++i)
        out[i] = value = value + alpha * (values[i] - value);
    return out;
}

Series rsi(const Series& closes, int period) {
    Series gains = blank(closes.size()), losses = blank(closes.size());
    for (std::size_t i = 1; i < closes.size(); ++i) {
        const double d = closes[i] - closes[i - 1];
        gains[i] = d > 0 ? d : 0;
        losses[i] = d < 0 ? -d : 0;
    }
    const Series g = wilder(gains, 1, period), l = wilder(losses, 1, period);
    Series out = blank(closes.size());
    for (std::size_t i = 0; i < closes.size(); ++i) {
        if (std::isnan(g[i])) continue;
        if (l[i] == 0)
            out[i] = g[i] == 0 ? 50 : 100;
        else
            out[i] = 100 - 100 / (1 + g[i] / l[i]);
    }
    return out;
}

Macd macd(const Series& closes, int fast, int slow, int signal) {
    const Series f = ema(closes, fast), s = ema(closes, slow);
    Macd out{blank(closes.size()), {}, blank(closes.size())};
    for (std::size_t i = 0; i < closes.size(); ++i) out.macd[i] = f[i] - s[i];
    out.signal = ema(out.macd, signal);
    for (std::size_t i = 0; i < closes.size(); ++i) out.histogram[i] = out.macd[i] - out.signal[i];
    return out;
}

Bands bollinger(const Series& closes, int period, double stdDev) {
    Bands out{blank(closes.size()), sma(closes, period), blank(closes.size())};
    const auto p = static_cast<std::size_t>(period);
    for (std::size_t i = 0; i < closes.size(); ++i) {
        if (std::isnan(out.middle[i])) continue;
        double squares = 0;
        for (std::size_t k = i + 1 - p; k <= i; ++k)
            squares += (closes[k] - out.middle[i]) * (closes[k] - out.middle[i]);
        const double sd = std::sqrt(squares / period);
        out.upper[i] = out.middle[i] + stdDev * sd;
        out.lower[i] = out.middle[i] - stdDev * sd;
    }
    return out;
}

Bands donchian(const Series& highs, const Series& lows, int period) {
    Bands out{blank(highs.size()), blank(highs.size()), blank(highs.size())};
    const auto p = static_cast<std::size_t>(period);
    std::deque<std::size_t> top, bottom;  // indexes of decreasing highs, increasing lows
    for (std::size_t i = 0; i < highs.size(); ++i) {
        while (!top.empty() && highs[top.back()] <= highs[i]) top.pop_back();
        while (!bottom.empty() && lows[bottom.back()] >= lows[i]) bottom.pop_back();
        top.push_back(i);
        bottom.push_back(i);
        if (top.front() + p <= i) top.pop_front();
        if (bottom.front() + p <= i) bottom.pop_front();
        if (i + 1 >= p) {
            out.upper[i] = highs[top.front()];
            out.lower[i] = lows[bottom.front()];
            out.middle[i] = (out.upper[i] + out.lower[i]) / 2;
        }
    }
    return out;
}

Series atr(const Series& highs, const Series& lows, const Series& closes, int period) {
    Series ranges(highs.size());
    for (std::size_t i = 0; i < highs.size(); ++i) {
        ranges[i] = highs[i] - lows[i];
        if (i > 0)
            ranges[i] = std::max(
                {ranges[i], std::abs(highs[i] - closes[i - 1]), std::abs(lows[i] - closes[i - 1])});
    }
    return wilder(ranges, 0, period);
}

Series change(const Series& closes, int period) {
    Series out = blank(closes.size());
    const auto p = static_cast<std::size_t>(period);
    for (std::size_t i = p; i < closes.size(); ++i)
        if (closes[i - p] != 0) out[i] = (closes[i] - closes[i - p]) / closes[i - p] * 100;
    return out;
}

}  // namespace tavro::rules

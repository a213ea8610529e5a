/*
 * Checks the indicator functions in two ways: on series short enough to work out by hand, and
 * against a direct computation of each window. A result has the length of its input, with NaN
 * wherever the window is not yet full or holds a hole. The hand-made tables go through
 * expectSeries, while the window tests recompute sums and extremes themselves.
 */
#include "rules/indicators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace tavro::rules {
namespace {

constexpr double N = std::numeric_limits<double>::quiet_NaN();

// The size assertion leaves this helper before the loop could read past a shorter result, but the
// calling test goes on. Two NaN count as a match here, which a plain comparison would refuse.
void expectSeries(const Series& actual, const Series& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " at " << i << ": " << actual[i];
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " at " << i;
    }
}

TEST(Indicators, AveragesOfSmallSeries) {
    expectSeries(sma({1, 2, 3, 4, 5}, 3), {N, N, 2, 3, 4}, "sma");
    expectSeries(sma({1, N, 2, 3, 4}, 2), {N, N, N, 2.5, 3.5}, "sma restarts after a hole");
    // The first value is the mean of 2 and 4, then each step moves 2 / (period + 1) = 2/3 of the
    // way to the new value: 3 + 2/3 × (6 - 3) = 5.
    expectSeries(ema({2, 4, 6, 8, 4}, 2), {N, 3, 5, 7, 5}, "ema");
    expectSeries(ema({N, N, 2, 4, 6}, 2), {N, N, N, 3, 5}, "ema after a warm-up");
    expectSeries(sma({7}, 2), {N}, "too short");
}

TEST(Indicators, WilderSmoothings) {
    // The first two gains average 1 with no loss, hence 100. The fall then makes both averages
    // 0.5, hence 50, and the last rise gives (0.5 + 1) / 2 = 0.75 against 0.25, hence 75.
    expectSeries(rsi({1, 2, 3, 2, 3}, 2), {N, N, 100, 50, 75}, "rsi");
    expectSeries(rsi({5, 5, 5}, 2), {N, N, 50}, "flat rsi");
    // True ranges are 2, 3 and 2: the mean of the first two is 2.5, then (2.5 + 2) / 2 = 2.25.
    expectSeries(atr({10, 12, 11}, {8, 9, 9}, {9, 11, 10}, 2), {N, 2.5, 2.25}, "atr");
}

TEST(Indicators, Channels) {
    const auto d = donchian({1, 3, 2, 5, 4}, {0, 2, 1, 3, 3}, 3);
    expectSeries(d.upper, {N, N, 3, 5, 5}, "donchian upper");
    expectSeries(d.lower, {N, N, 0, 1, 1}, "donchian lower");
    expectSeries(d.middle, {N, N, 1.5, 3, 3}, "donchian middle");
    const auto b = bollinger({1, 2, 3}, 3, 2);
    // The squared gaps 1, 0 and 1 are divided by the period, 3, and not by 2: a population
    // deviation.
    const double sd = std::sqrt(2.0 / 3.0);
    expectSeries(b.middle, {N, N, 2}, "bollinger middle");
    expectSeries(b.upper, {N, N, 2 + 2 * sd}, "bollinger upper");
    expectSeries(b.lower, {N, N, 2 - 2 * sd}, "bollinger lower");
}

TEST(Indicators, MacdAndChange) {
    // An average of period 1 is the series itself, so the line is {4, 6} less {3, 5}, and the
    // signal equals it.
    const auto m = macd({2, 4, 6}, 1, 2, 1);
    expectSeries(m.macd, {N, 1, 1}, "macd");
    expectSeries(m.signal, {N, 1, 1}, "signal");
    expectSeries(m.histogram, {N, 0, 0}, "histogram");
    expectSeries(change({100, 110, 99}, 1), {N, 10, -10}, "change");
    expectSeries(change({0, 5}, 1), {N, N}, "change from zero");
}


// Years of minutes around 60000 on a 0.1 tick: long enough for a running sum to drift.
Series longPrices(std::size_t n) {
    Series out;
    std::uint64_t state = 12345;
    double price = 60000;
    for (std::size_t i = 0; i < n; ++i) {
        // A fixed seed and unsigned wrap-around give the same walk on each run. The top 24 bits
        // make a step in [-20, 20), and only the output is rounded to the tick, not the walk.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        price += (static_cast<double>(state >> 40) / double(1 << 24) - 0.5) * 40;
        out.push_back(std::round(price * 10) / 10);
    }
    return out;
}

TEST(Indicators, RunningWindowsMatchEachWindowSummedAlone) {
    const auto closes = longPrices(300000);
    const int period = 20;
    const auto average = sma(closes, period);
    const auto bands = bollinger(closes, period, 2);
    // Steps of 997 keep the direct sums affordable and still reach the far end of the series,
    // where drift would be largest.
    for (std::size_t i = period - 1; i < closes.size(); i += 997) {
        long double sum = 0, squares = 0;
        for (std::size_t k = i + 1 - period; k <= i; ++k) sum += closes[k];
        const long double mean = sum / period;
        for (std::size_t k = i + 1 - period; k <= i; ++k)
            squares += (closes[k] - mean) * (closes[k] - mean);
        const double sd = static_cast<double>(std::sqrt(squares / period));
        EXPECT_NEAR(average[i], static_cast<double>(mean), 1e-10) << i;
        EXPECT_DOUBLE_EQ(bands.middle[i], average[i]) << i;
        EXPECT_NEAR(bands.upper[i], static_cast<double>(mean) + 2 * sd, 1e-9) << i;
        EXPECT_NEAR(bands.lower[i], static_cast<double>(mean) - 2 * sd, 1e-9) << i;
    }
}

TEST(Indicators, DonchianMatchesTheExtremesOfEachWindow) {
    const Series highs = {5, 3, 3, 8, 1, 1, 9, 2, 7, 7, 4, 6, 0, 5};
    Series lows;
    for (double h : highs) lows.push_back(h - 1 - static_cast<double>(lows.size() % 3));
    // 14 is the whole series, so one window; 20 is longer than it, so every value must be NaN.
    for (int period : {1, 2, 3, 5, 7, 14, 20}) {
        const auto d = donchian(highs, lows, period);
        for (std::size_t i = 0; i < highs.size(); ++i) {
            if (i + 1 < static_cast<std::size_t>(period)) {
                EXPECT_TRUE(std::isnan(d.upper[i]) && std::isnan(d.lower[i])) << period;
                continue;
            }
            const auto from = highs.begin() + static_cast<std::ptrdiff_t>(i + 1 - period);
            const auto to = highs.begin() + static_cast<std::ptrdiff_t>(i + 1);
            const double top = *std::max_element(from, to);
            const double bottom = *std::min_element(lows.begin() + (from - highs.begin()),
                                                    lows.begin() + (to - highs.begin()));
            EXPECT_EQ(d.upper[i], top) << period << " at " << i;
            EXPECT_EQ(d.lower[i], bottom) << period << " at " << i;
            EXPECT_EQ(d.middle[i], (top + bottom) / 2) << period << " at " << i;
        }
    }
}

}  // namespace
}  // namespace tavro::rules

/*
 * Checks the indicator functions on tiny series whose results can be worked out by hand.
 * expectSeries compares them point by point, with NaN standing for "no value here".
 */
#include "rules/indicators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tavro::rules {
namespace {

constexpr double N = std::numeric_limits<double>::quiet_NaN();

void expectSeries(const Series& actual, const Series& expected, const char* what) {
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // NaN is not equal to itself, so it needs its own test.
        if (std::isnan(expected[i]))
            EXPECT_TRUE(std::isnan(actual[i])) << what << " at " << i << ": " << actual[i];
        else
            EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " at " << i;
    }
}

TEST(Indicators, AveragesOfSmallSeries) {
    expectSeries(sma({1, 2, 3, 4, 5}, 3), {N, N, 2, 3, 4}, "sma");
    expectSeries(sma({1, N, 2, 3, 4}, 2), {N, N, N, 2.5, 3.5}, "sma restarts after a hole");
    // The first value is the mean (2 + 4) / 2 = 3; the weight is then 2/3, so 3 + (6 - 3) × 2/3 =
    // 5.
    expectSeries(ema({2, 4, 6, 8, 4}, 2), {N, 3, 5, 7, 5}, "ema");
    expectSeries(ema({N, N, 2, 4, 6}, 2), {N, N, N, 3, 5}, "ema after a warm-up");
    expectSeries(sma({7}, 2), {N}, "too short");
}

TEST(Indicators, WilderSmoothings) {
    // Average gain and loss go from 1 and 0 to 0.5 and 0.5, then 0.75 and 0.25.
    expectSeries(rsi({1, 2, 3, 2, 3}, 2), {N, N, 100, 50, 75}, "rsi");
    expectSeries(rsi({5, 5, 5}, 2), {N, N, 50}, "flat rsi");
    // The true ranges are 2, 3 and 2: mean 2.5, then (2.5 + 2) / 2.
    expectSeries(atr({10, 12, 11}, {8, 9, 9}, {9, 11, 10}, 2), {N, 2.5, 2.25}, "atr");
}

TEST(Indicators, Channels) {
    const auto d = donchian({1, 3, 2, 5, 4}, {0, 2, 1, 3, 3}, 3);
    expectSeries(d.upper, {N, N, 3, 5, 5}, "donchian upper");
    expectSeries(d.lower, {N, N, 0, 1, 1}, "donchian lower");
    expectSeries(d.middle, {N, N, 1.5, 3, 3}, "donchian middle");
    const auto b = bollinger({1, 2, 3}, 3, 2);
    // The squared deviations sum to 2 and are divided by 3, not 2.
    const double sd = std::sqrt(2.0 / 3.0);
    expectSeries(b.middle, {N, N, 2}, "bollinger middle");
    expectSeries(b.upper, {N, N, 2 + 2 * sd}, "bollinger upper");
    expectSeries(b.lower, {N, N, 2 - 2 * sd}, "bollinger lower");
}

TEST(Indicators, MacdAndChange) {
    // Period 1 returns the series itself, so macd is 4 - 3, then 6 - 5.
    const auto m = macd({2, 4, 6}, 1, 2, 1);
    expectSeries(m.macd, {N, 1, 1}, "macd");
    expectSeries(m.signal, {N, 1, 1}, "signal");
    expectSeries(m.histogram, {N, 0, 0}, "histogram");
    expectSeries(change({100, 110, 99}, 1), {N, 10, -10}, "change");
    expectSeries(change({0, 5}, 1), {N, N}, "change from zero");
}

}  // namespace
}  // namespace tavro::rules

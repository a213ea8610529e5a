/*
 * Checks the indicators, the series book and the conditions against small series whose results can
 * be worked out by hand. Expected series include their leading NaNs, so the tests also fix the
 * candle at which a value first exists. The later tests go through JSON operands, and so cover the
 * path from the rules' text to a value read at a candle.
 */
#include "rules/evaluate/indicators.h"

#include <gtest/gtest.h>

#include <cmath>

#include "rules/evaluate/condition.h"
#include "rules/evaluate/series_book.h"

namespace tavro::rules::evaluate {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN is unequal even to itself, so gaps are checked apart from numbers. The size is asserted
// first because the loop indexes both series.
void expectSeries(const Series& got, const std::vector<double>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    if (std::isnan(want[i])) EXPECT_TRUE(std::isnan(got[i])) << "at " << i << ": " << got[i];
    else EXPECT_NEAR(got[i], want[i], 1e-9) << "at " << i;
  }
}

// Rows are open, high, low, close, one hour apart from time 0. Volumes run 10, 20, 30 and so on,
// so a volume tells which candle was read.
Bars hourly(const std::vector<std::array<double, 4>>& ohlc) {
  Bars b;
  b.intervalMs = 3'600'000;
  for (std::size_t i = 0; i < ohlc.size(); ++i)
    b.push(static_cast<std::int64_t>(i) * 3'600'000, ohlc[i][0], ohlc[i][1], ohlc[i][2], ohlc[i][3], 10.0 * (i + 1));
  return b;
}

const Series kClose = {10, 11, 12, 11, 13};

TEST(Indicators, ByHand) {
  // The windows are 10 11 12, then 11 12 11, then 12 11 13.
  expectSeries(sma(kClose, 3), {kNaN, kNaN, 11, 34.0 / 3, 12});
  // Seeded with the SMA 3 (11), then alpha 0.5.
  expectSeries(ema(kClose, 3), {kNaN, kNaN, 11, 11, 12});
  // Changes +1 +1 −1 +2; Wilder 2: seed gains 1 / losses 0 → 100; then (1·1+0)/2 = 0.5 vs 0.5 → 50;
  // then (0.5+2)/2 = 1.25 vs 0.25 → RS 5.
  expectSeries(rsi(kClose, 2), {kNaN, kNaN, 100, 50, 100 - 100 / 6.0});
  // 10 to 12 is +20 %, 11 to 11 is 0, and 12 to 13 is about 8.33 %.
  expectSeries(change(kClose, 2), {kNaN, kNaN, 20, 0, 13.0 / 12 * 100 - 100});
  // Window 10, 11, 12: mean 11, population deviation sqrt(2/3).
  expectSeries(bollinger(kClose, 3, 2, Band::upper), {kNaN, kNaN, 11 + 2 * std::sqrt(2.0 / 3), 34.0 / 3 + 2 * std::sqrt(2.0 / 9), 12 + 2 * std::sqrt(2.0 / 3)});
  // MACD (1, 2, 1): EMA 1 is the close; EMA 2 seeded at 10.5, alpha 2/3.
  expectSeries(macd(kClose, 1, 2, 1, MacdLine::macd), {kNaN, 0.5, 0.5, -1.0 / 6, 11.0 / 18});
}

TEST(Indicators, RangesOfCandles) {
  const auto b = hourly({{10, 12, 9, 11}, {11, 13, 10, 12}, {12, 12.5, 8, 9}, {9, 10, 7, 9.5}});
  // True ranges 3, 3, 4.5 (12 − 8 vs 12 − 12), 3 (10 − 7); Wilder 2: 3, (3 + 4.5)/2, (3.75 + 3)/2.
  expectSeries(atr(b, 2), {kNaN, 3, 3.75, 3.375});
  // The 13 of the second candle leaves the two-candle window at the last one, where 12.5 takes
  // over.
  expectSeries(donchian(b, 2, Band::upper), {kNaN, 13, 13, 12.5});
  expectSeries(donchian(b, 2, Band::lower), {kNaN, 9, 8, 7});
  // (13 + 8) / 2, then (13 + 7) / 2.
  expectSeries(donchian(b, 3, Band::middle), {kNaN, kNaN, 10.5, 10});
}

TEST(SeriesBook, LongerTimeframeIsReadOnceClosed) {
  // Four hourly candles make two 2h candles; the 2h close is known at the close of hours 1 and 3.
  const auto b = hourly({{10, 11, 9, 10}, {10, 12, 9, 11}, {11, 13, 10, 12}, {12, 14, 11, 13}});
  SeriesBook book(b);
  const auto close2h = book.operand({{"candle", "close"}, {"timeframe", "2h"}});
  const auto before = book.operand({{"candle", "close"}, {"timeframe", "2h"}, {"ago", 1}});
  // Hour 2 still reads the first 2h candle, as the second closes only with hour 3.
  expectSeries({close2h.at(0), close2h.at(1), close2h.at(2), close2h.at(3)}, {kNaN, 11, 11, 13});
  // `ago` steps back one 2h candle, not one base hour: nothing at hour 1, the first 2h close at
  // hour 3.
  expectSeries({before.at(1), before.at(3)}, {kNaN, 11});
  const auto doubled = book.operand({{"candle", "volume"}, {"times", 2}});
  // The third candle's volume, 30, times 2.
  EXPECT_DOUBLE_EQ(doubled.at(2), 60);
}

TEST(Condition, CrossingsNeedThePreviousClose) {
  const auto b = hourly({{10, 10, 10, 10}, {10, 12, 10, 12}, {12, 12, 11, 11}});
  SeriesBook book(b);
  // Closes run 10, 12, 11 against a constant 11: the second crosses above it, and the third only
  // falls back to it.
  const auto above = compileCondition(book, {{"left", {{"candle", "close"}}}, {"op", "crosses_above"}, {"right", 11}});
  const auto below = compileCondition(book, {{"left", {{"candle", "close"}}}, {"op", "crosses_below"}, {"right", 11.5}});
  EXPECT_EQ(holds(above, 0), std::nullopt);
  EXPECT_EQ(holds(above, 1), true);
  EXPECT_EQ(holds(above, 2), false);
  // From 12 to 11 passes 11.5 downwards.
  EXPECT_EQ(holds(below, 2), true);
  // A judgement has no `left` or `right`, so compiling it must not look for them.
  const auto judged = compileCondition(book, {{"judgment", "Le marché est calme"}});
  EXPECT_EQ(holds(judged, 1), std::nullopt);
}

}  // namespace
}  // namespace tavro::rules::evaluate

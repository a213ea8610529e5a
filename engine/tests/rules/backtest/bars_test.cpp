#include "rules/backtest/bars.h"

#include <gtest/gtest.h>

namespace tavro::rules::backtest {
namespace {

TEST(Bars, AggregateOnTheEpochAndAcrossHoles) {
    constexpr std::int64_t kHour = 3'600'000;
    Bars hourly;
    hourly.intervalMs = kHour;
    // Hours 4, 5, 7 (hour 6 missing) then 9: two 4h candles, [4h, 8h) and [8h, 12h).
    hourly.push(4 * kHour, 10, 12, 9, 11, 1);
    hourly.push(5 * kHour, 11, 14, 10, 13, 2);
    hourly.push(7 * kHour, 13, 13.5, 8, 9, 3);
    hourly.push(9 * kHour, 9, 10, 8.5, 9.5, 4);
    const auto four = aggregate(hourly, 4 * kHour);
    ASSERT_EQ(four.size(), 2u);
    EXPECT_EQ(four.t, (std::vector<std::int64_t>{4 * kHour, 8 * kHour}));
    EXPECT_EQ(four.open, (std::vector<double>{10, 9}));
    EXPECT_EQ(four.high, (std::vector<double>{14, 10}));
    EXPECT_EQ(four.low, (std::vector<double>{8, 8.5}));
    EXPECT_EQ(four.close, (std::vector<double>{9, 9.5}));
    EXPECT_EQ(four.volume, (std::vector<double>{6, 4}));

    // Hours read without their volume make the same candles, without volume either.
    auto lean = hourly;
    lean.volume.clear();
    const auto leanFour = aggregate(lean, 4 * kHour);
    EXPECT_EQ(leanFour.t, four.t);
    EXPECT_EQ(leanFour.high, four.high);
    EXPECT_EQ(leanFour.close, four.close);
    EXPECT_TRUE(leanFour.volume.empty());
}

}  // namespace
}  // namespace tavro::rules::backtest

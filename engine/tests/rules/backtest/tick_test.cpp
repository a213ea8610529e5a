#include "rules/backtest/tick.h"

#include <gtest/gtest.h>

namespace tavro::rules::backtest {
namespace {

TEST(Tick, HalfWayGoesAwayFromZeroWhateverTheLastBits) {
    struct Row {
        double price;
        int decimals;
        double expected;
    };
    const Row rows[] = {
        {146.7955, 3, 146.796},  // × 1000 is 146795.49999999997 in binary
        {100.15, 1, 100.2},
        {0.125, 2, 0.13},
        {100.15 - 3e-14, 1, 100.2},  // what a running sum leaves of an exact half
        {100.15 + 3e-14, 1, 100.2},
        {-0.125, 2, -0.13},
        {100.149, 1, 100.1},  // not a half: the nearest tick
        {100.151, 1, 100.2},
        {61234.56, 0, 61235},
        {42, 4, 42},
    };
    for (const auto& row : rows)
        EXPECT_DOUBLE_EQ(Tick(row.decimals).round(row.price), row.expected)
            << row.price << " to " << row.decimals << " decimals";
}

}  // namespace
}  // namespace tavro::rules::backtest

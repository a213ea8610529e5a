/*
 * Checks the pure functions behind the long-run list, with no engine or clock: the order of rows
 * by share of positive months, the search over ids and names, and the measures drawn from a daily
 * PnL series. The expected values are worked out by hand from small inputs. Capital is optional in
 * a history, and the measures that need it are then left empty.
 */
#include <gtest/gtest.h>

#include "traders/longrun/list_order.h"
#include "traders/longrun/longrun_measures.h"

namespace tavro::traders::longrun {
namespace {

TEST(RegularityOrder, EqualSharesGoToMoreMonthsNullsLastAndTiesStayInOrder) {
    // 0: 1/2 of 2 months, 1: null, 2: 3/6, 3: 2/2, 4: null, 5: 3/6 again, 6: 0/4.
    const std::vector<RegularityKey> keys = {{0.5, 2}, {std::nullopt, 0}, {0.5, 6}, {1.0, 2},
                                             {std::nullopt, 3}, {0.5, 6}, {0.0, 4}};
    // The result holds indexes into keys. Among equal shares 2 and 5 (six months) come before 0
    // (two months), and 2 stays ahead of 5 as in the input.
    EXPECT_EQ(regularityOrder(keys, true), (std::vector<std::size_t>{3, 2, 5, 0, 6, 1, 4}));
    // Only the share is reversed: more months still come first among equals, and nulls still come
    // last in input order, whatever their months.
    EXPECT_EQ(regularityOrder(keys, false), (std::vector<std::size_t>{6, 2, 5, 0, 3, 1, 4}));
}

TEST(Search, MatchesIdsAndNamesWhateverTheCase) {
    struct Case {
        const char* search;
        const char* id;
        std::vector<std::string_view> names;
        bool found;
    };
    // The search is trimmed and looked for anywhere in the id or in a name, so a blank one matches
    // everything, even with no names.
    const Case cases[] = {
        {"0xab", "0xab12000000000000000000000000000000000000", {}, true},
        {"0XAB", "0xab12000000000000000000000000000000000000", {}, true},
        {"a1b2", "xxA1B2c3d4e5", {}, true},   // a platform code keeps its case
        {" Calme ", "zzzz1111", {"lecalmetrader"}, true},
        {"0xab", "zzzz1111", {"Nord", "mon 0xAB perso"}, true},
        {"abc", "zzzz1111", {"Nord"}, false},
        {"   ", "zzzz1111", {}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(matchesSearch(c.search, c.id, c.names), c.found) << c.search << " in " << c.id;
}

TEST(Measures, MonthsDrawdownsAndLinearityFromDailyPnl) {
    DailyHistory h;
    h.firstDayMs = 0;
    // 10 quiet days, then 4 blocks of 30 days: +, flat, −, +; capital 10 000 throughout.
    for (int d = 0; d < 10; ++d) h.pnl.push_back(0);
    for (int d = 0; d < 30; ++d) h.pnl.push_back(10);
    for (int d = 0; d < 30; ++d) h.pnl.push_back(0);
    for (int d = 0; d < 30; ++d) h.pnl.push_back(-5);
    for (int d = 0; d < 30; ++d) h.pnl.push_back(20);
    h.pnl[10] = 10;
    h.capital.assign(h.pnl.size(), 10'000);
    const auto m = measureLongRun(h, 130 * 86'400'000LL, "perp", 120);
    // The history starts at the first day with a PnL, day 10, so the quiet days do not count.
    EXPECT_EQ(m.since, 10 * 86'400'000LL);
    EXPECT_EQ(m.historyDays, 120);
    EXPECT_EQ(m.monthsCounted, 4);
    // The months make +300, 0, −150 and +600. The last three are the recent ones, which leaves
    // +300 as the earlier one.
    EXPECT_EQ(m.monthsPositive, 2);
    EXPECT_EQ(m.monthsFlat, 1);
    EXPECT_EQ(m.recentMonthsCounted, 3);
    EXPECT_EQ(m.recentMonthsPositive, 1);
    EXPECT_EQ(m.earlierMonthsPositive, 1);
    EXPECT_NEAR(*m.recentPnlUsd, 30 * 15 + 0, 1e-6);
    // The best month over the net of all: 300 − 150 + 600 = 750.
    EXPECT_NEAR(*m.bestMonthShare, 600.0 / 750.0, 1e-9);
    // Daily returns compound: thirty days at −5 on 10 000 give about 1.49 %.
    EXPECT_NEAR(*m.maxDrawdownPct, 1 - std::pow(1 - 5e-4, 30), 1e-6);
    EXPECT_NEAR(*m.currentDrawdownPct, 0, 1e-12);
    // The climb regains 150 at 20 a day, so it passes the peak on the eighth day.
    EXPECT_NEAR(*m.longestUnderwaterDays, 30 + 8, 1);  // the down block, then the climb back above the peak
    ASSERT_TRUE(m.linearity);
    EXPECT_GT(*m.linearity, 0.3);
    EXPECT_LT(*m.linearity, 0.9);
    EXPECT_EQ(regularity(m.monthsPositive, m.monthsCounted), 0.5);

    // Without the money behind the PnL nothing about drawdowns is said.
    h.capital.clear();
    const auto bare = measureLongRun(h, 130 * 86'400'000LL, "whole", 400);
    EXPECT_FALSE(bare.maxDrawdownPct);
    EXPECT_EQ(bare.monthsPositive, 2);
    EXPECT_EQ(bare.curve.size(), 120u);
    // The measures must survive being written to JSON and read back.
    EXPECT_EQ(measuresFrom(measuresJson(m)).monthsPositive, 2);
}

TEST(Measures, LinearityOfStraightAndFallingCurves) {
    DailyHistory up, down;
    for (int d = 0; d < 90; ++d) up.pnl.push_back(10), down.pnl.push_back(-10);
    EXPECT_NEAR(*measureLongRun(up, 0, "perp", 120).linearity, 1, 1e-9);
    const auto fall = measureLongRun(down, 0, "perp", 120);
    // A falling curve is as straight as a rising one, yet it gets no linearity, so it cannot pass
    // for a steady gain.
    EXPECT_FALSE(fall.linearity);
    EXPECT_FALSE(fall.bestMonthShare);
    EXPECT_EQ(fall.monthsPositive, 0);
}

}  // namespace
}  // namespace tavro::traders::longrun

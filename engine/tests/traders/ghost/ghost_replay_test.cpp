#include <gtest/gtest.h>

#include "traders/ghost/ghost_replay.h"
#include "traders/ghost/ghost_result.h"

namespace tavro::traders::ghost {
namespace {

constexpr std::int64_t kS = kUniverseOriginMs + 100 * kDayMs;  // the period's start
constexpr std::int64_t kMin = 60'000;
constexpr double kFunding = 0.0001;
constexpr double kTaker = 0.00045;

// A market whose price climbs 0.01 a minute from 100 at the start: hour h opens at 100 + 0.6 h.
double linear(std::int64_t ms) { return 100 + 0.01 * static_cast<double>((ms - kS) / kMin) +
                                        0.01 * static_cast<double>((ms - kS) % kMin) / kMin; }

MarketTape tape(double lowOfHour6, double closeOfHour6) {
    MarketTape t;
    t.hours.intervalMs = kHourMs;
    for (int h = 0; h < 10; ++h) {
        const double o = 100 + 0.6 * h, c = h == 6 ? closeOfHour6 : 100 + 0.6 * (h + 1);
        t.hours.push(kS + h * kHourMs, o, std::max(o, c), h == 6 ? lowOfHour6 : std::min(o, c), c, 1);
        t.funding.push_back({kS + h * kHourMs, kFunding});
    }
    t.priceAt = [](std::int64_t ms) -> std::optional<double> { return linear(ms); };
    t.takerFeeRate = kTaker;
    t.maxLeverage = 10;
    return t;
}

Trade trade(bool isLong, std::int64_t openMs, std::int64_t closeMs, double size, double equity,
            double pnl) {
    Trade t;
    t.coin = "TST";
    t.isLong = isLong;
    t.openMs = openMs;
    t.closeMs = closeMs;
    t.openPrice = linear(openMs);
    t.closePrice = linear(closeMs);
    t.size = size;
    t.equityAtOpen = equity;
    t.pnlUsd = pnl;
    return t;
}

ReplayInput history(double lowOfHour6, double closeOfHour6, std::optional<double> stop) {
    ReplayInput in;
    in.settings.capital = 1000;
    in.settings.maxLeverage = 5;
    in.settings.delayS = 60;
    in.settings.slippageBps = 10;
    in.settings.stopLossPct = stop;
    in.startMs = kS;
    in.endMs = kS + 10 * kHourMs;
    in.traderEquityAtStart = 10'000;
    // A: 2 012 $ long for two hours, opened resting in the book.
    in.trades.push_back(trade(true, kS + kHourMs, kS + 3 * kHourMs, 20, 10'000, 22.18));
    in.trades.back().openMaker = true;
    // B: 40,96 $, whose copy would be 4 $: under the minimum.
    in.trades.push_back(trade(true, kS + 4 * kHourMs, kS + 4 * kHourMs + 30 * kMin, 0.4, 10'022, 0.1));
    // C: ×8,24 on the trader's account, more than the copy's ×5.
    in.trades.push_back(trade(true, kS + 5 * kHourMs, kS + 9 * kHourMs, 800, 10'022, 1900));
    in.tapes["TST"] = tape(lowOfHour6, closeOfHour6);
    return in;
}

// Trade A's copy, by hand: bought a minute late at the market's 100,61 (worse than the trader's
// 100,60) plus 10 pb, sold at the trader's 101,80 (the market's 101,81 would be better) less
// 10 pb; funding at the 2 h and 3 h boundaries on the hour's open.
struct LegA {
    double entry = 100.61 * 1.001, qty = 201.2 / (100.61 * 1.001), exit = 101.8 * 0.999;
    double fees = 201.2 * kTaker + qty * exit * kTaker;
    double funding = qty * 101.2 * kFunding + qty * 101.8 * kFunding;
    double net = qty * (exit - entry) - fees - funding;
};

TEST(GhostReplay, CopiesEachFillByTheRules) {
    const auto in = history(70, 104.2, std::nullopt);
    const auto out = replay(in);
    const auto& c = out.copy;
    const LegA a;
    ASSERT_EQ(c.legs.size(), 3u);
    EXPECT_NEAR(c.legs[0].entry, a.entry, 1e-9);
    EXPECT_GT(c.legs[0].entry, in.trades[0].openPrice);  // never better than the trader
    EXPECT_NEAR(c.legs[0].exit, a.exit, 1e-9);
    EXPECT_LE(c.legs[0].exit, in.trades[0].closePrice);
    EXPECT_NEAR(c.legs[0].fees, a.fees, 1e-9);
    EXPECT_NEAR(c.legs[0].funding, a.funding, 1e-9);
    EXPECT_NEAR(c.legs[0].pnl - c.legs[0].fees - c.legs[0].funding, a.net, 1e-9);

    // B is under 10 $ at the copy's size: skipped, and so is its close.
    EXPECT_TRUE(c.legs[1].skipped);
    EXPECT_FALSE(c.legs[1].copied);
    EXPECT_EQ(c.ordersSkipped, 1);

    // C is capped to 5 × the equity A left, then liquidated in hour 6 whose low is 70: closed
    // there, the account cannot go below zero and the copy ends.
    const double e1 = 1000 + a.net;
    const double entryC = 103.01 * 1.001, qtyC = 5 * e1 / entryC;
    const double feeOpenC = 5 * e1 * kTaker;
    const double fundingC = qtyC * 103.6 * kFunding;
    EXPECT_TRUE(c.legs[2].capped);
    EXPECT_EQ(c.ordersCapped, 1);
    EXPECT_EQ(c.ordersCappedMarket, 0);
    EXPECT_NEAR(c.legs[2].qty, qtyC, 1e-9);
    EXPECT_NEAR(c.legs[2].funding, fundingC, 1e-9);
    ASSERT_EQ(c.liquidations.size(), 1u);
    EXPECT_EQ(c.liquidations[0].at, kS + 7 * kHourMs);
    EXPECT_NEAR(c.liquidations[0].equityBefore, e1 - feeOpenC - fundingC + qtyC * (103.6 - entryC), 1e-6);
    EXPECT_EQ(c.liquidations[0].equityAfter, 0);
    EXPECT_TRUE(c.legs[2].liquidated);
    EXPECT_EQ(c.endedAt, kS + 7 * kHourMs);
    EXPECT_FALSE(c.stoppedAt);
    EXPECT_EQ(c.orders, 3);
    EXPECT_EQ(c.endEquity, 0);
    EXPECT_NEAR(c.feesUsd, a.fees + feeOpenC + qtyC * 70 * kTaker, 1e-9);
    EXPECT_NEAR(c.slippageUsd, a.qty * 100.61 * 0.001 + a.qty * 101.8 * 0.001 + qtyC * 103.01 * 0.001, 1e-9);

    // The ideal copy: the trader's prices and fees (A opened as a maker), B copied below the
    // minimum, no liquidation: C closes with the trader.
    const auto& i = out.ideal;
    EXPECT_NEAR(i.legs[0].entry, 100.6, 1e-12);
    EXPECT_NEAR(i.legs[0].fees, 201.2 * kMakerFeeRate + (201.2 / 100.6) * 101.8 * kTaker, 1e-9);
    EXPECT_TRUE(i.legs[1].copied);
    EXPECT_TRUE(i.legs[2].closed);
    EXPECT_FALSE(i.legs[2].liquidated);
    EXPECT_TRUE(i.liquidations.empty());
    EXPECT_LE(c.returnPct(1000), i.returnPct(1000));
}

TEST(GhostReplay, StopsAtTheLossThresholdAtAnHourClose) {
    // Hour 6 closes at 97: the copy, ×5 from 103,11, has lost more than 10 % of its capital.
    const auto in = history(97, 97, 10.0);
    const auto out = replay(in);
    const auto& c = out.copy;
    const LegA a;
    const double e1 = 1000 + a.net;
    const double entryC = 103.01 * 1.001, qtyC = 5 * e1 / entryC;
    const double exitC = 97 * 0.999;
    const double expected = e1 - 5 * e1 * kTaker - qtyC * 103.6 * kFunding + qtyC * (exitC - entryC) -
                            qtyC * exitC * kTaker;
    EXPECT_TRUE(c.liquidations.empty());
    EXPECT_EQ(c.stoppedAt, kS + 7 * kHourMs);
    EXPECT_FALSE(c.endedAt);
    EXPECT_EQ(c.orders, 4);  // A twice, C, and the stop's close; C's own close never goes
    EXPECT_NEAR(c.endEquity, expected, 1e-9);
    EXPECT_LE(c.returnPct(1000), out.ideal.returnPct(1000));
    EXPECT_FALSE(out.ideal.stoppedAt);
}

TEST(GhostReplay, TakesOverAPositionOpenAtTheStartAtTheMarketPrice) {
    auto in = history(100, 104.2, std::nullopt);
    in.trades = {trade(false, kS - 2 * kHourMs, kS + 2 * kHourMs, 30, 9'000, -50)};
    in.trades[0].openPrice = 101;  // shorted at 101 before the period; the market is at 100
    in.traderEquityAtStart = 9'000;
    const auto out = replay(in);
    const auto& leg = out.copy.legs[0];
    // Its share of the trader's account at the start's marks: 30 × 100 / (9 000 + 30 × 1).
    const double notional = 30 * 100 / 9'030.0 * 1000;
    EXPECT_TRUE(leg.takenOver);
    EXPECT_EQ(leg.openAt, kS);
    EXPECT_NEAR(leg.entry, 100 * 0.999, 1e-12);
    EXPECT_NEAR(leg.qty * leg.entry, notional, 1e-9);
    EXPECT_NEAR(out.trader.startEquity, 9'030, 1e-9);
    // Its exchange history knows only the close: 9 000 − 50.
    EXPECT_NEAR(out.trader.realisedEnd / out.trader.realisedStart - 1, -50 / 9'000.0, 1e-12);
    EXPECT_EQ(out.fills, 1);  // only its close is inside the period
}

TEST(GhostResult, CarriesEveryRecordField) {
    const auto in = history(70, 104.2, std::nullopt);
    const auto out = replay(in);
    const auto r = resultJson(in, out);
    for (const char* key : {"period", "history", "trader", "copy", "gapPts", "gapParts", "copyCost",
                            "errors", "copyFacts", "notes", "trades", "tradesTotal"})
        EXPECT_TRUE(r.contains(key)) << key;
    EXPECT_EQ(r["tradesTotal"], 3);
    EXPECT_EQ(r["trades"][1]["copyPnlUsd"], nullptr);  // skipped
    EXPECT_TRUE(r["trades"][2]["liquidated"]);
    EXPECT_EQ(r["copy"]["endedAt"], kS + 7 * kHourMs);
    const double gap = r["gapPts"], settings = r["gapParts"]["settingsPts"], execution = r["gapParts"]["executionPts"];
    EXPECT_NEAR(settings + execution, gap, 1e-9);
    EXPECT_LE(execution, 0);
    const auto chart = chartTradesJson(in, out);
    EXPECT_EQ(chart["TST"]["traderTrades"].size(), 3u);
    EXPECT_EQ(chart["TST"]["copyTrades"].size(), 2u);
}

}  // namespace
}  // namespace tavro::traders::ghost

/*
 * Replays small hand-made candle series through the backtester and compares trades, costs and
 * reports with figures worked out by hand. Most tests go through run(), which checks the rules,
 * spans the period over the candles and removes the default fee; tests with holes in time or their
 * own period call the backtester directly. The recurring numbers come from a capital of 10000, 1 %
 * of it at risk, a stop 2 % from the entry and a target at twice that distance. An entry at 100
 * thus buys 50 units, with a stop at 98 and a target at 104. A signal is decided at a candle's
 * close and acted on from the next candle.
 */
#include "rules/backtest/backtester.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "candles_fixture.h"
#include "rules/validate.h"

namespace tavro::rules::backtest {
namespace {

using namespace fixture;
using nlohmann::json;

// Overwrites the period and the price decimals of the settings it is given, so a test that needs
// its own values for these must call backtest() itself. Invalid rules are reported but the replay
// still runs.
BacktestOutcome run(const json& rules, const std::vector<Ohlc>& candles, BacktestSettings s = {},
                    std::vector<FundingPoint> funding = {}) {
    EXPECT_TRUE(validate(rules).empty()) << rules.dump();
    s.startMs = kT0;
    s.endMs = kT0 + static_cast<std::int64_t>(candles.size()) * kHour;
    // A rate left at its default becomes zero, which keeps prices and results round. A test that
    // wants fees must set a rate different from the default.
    if (s.takerFeeRate == BacktestSettings{}.takerFeeRate) s.takerFeeRate = 0;
    s.priceDecimals = 4;
    return backtest(rules, bars(candles), funding, s);
}

// The first three numbers are candle indexes counted from 0. The target comes last and stays empty
// for a trade without one.
struct Expected {
    std::int64_t signal, entry, exit;
    double entryPrice, stop, exitPrice;
    ExitReason reason;
    std::optional<double> target;
};

struct Case {
    const char* name;
    json rules;
    std::vector<Ohlc> candles;
    std::vector<Expected> trades;
};

class Fills : public ::testing::TestWithParam<Case> {};

TEST_P(Fills, TradesAsComputedByHand) {
    const auto& c = GetParam();
    const auto out = run(c.rules, c.candles);
    ASSERT_EQ(out.trades.size(), c.trades.size());
    for (std::size_t k = 0; k < c.trades.size(); ++k) {
        const auto& t = out.trades[k];
        const auto& e = c.trades[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(t.signalIndex, e.signal);
        EXPECT_EQ(t.entryIndex, e.entry);
        EXPECT_EQ(t.exitIndex, e.exit);
        // The opening time is that of the entry candle's open, even when a trigger fills somewhere
        // inside that candle.
        EXPECT_EQ(t.openedAt, at(static_cast<int>(e.entry)));
        EXPECT_DOUBLE_EQ(t.entryPrice, e.entryPrice);
        EXPECT_DOUBLE_EQ(t.stop, e.stop);
        EXPECT_DOUBLE_EQ(t.exitPrice, e.exitPrice);
        EXPECT_EQ(t.exitReason, e.reason);
        // Presence is compared first, because the check below is skipped when either side has no
        // target and would hide a missing one.
        EXPECT_EQ(t.target.has_value(), e.target.has_value());
        if (t.target && e.target) {
            EXPECT_DOUBLE_EQ(*t.target, *e.target);
        }
    }
}

const Ohlc kBelow{99, 99.5, 98.5, 99};
const Ohlc kSignal{99, 101, 98.8, 100.5};

// Stops and targets follow the price really paid, not the signal's close. A trigger filled at 101
// has its stop at 101 × 0.98 = 98.98 and its target at 101 + 2 × 2.02 = 105.04; a gap that fills
// at 102 moves them to 99.96 and 106.08. For the short sold at 99.5 the stop is at 101.49 and the
// target at 99.5 − 2 × 1.99 = 95.52. With a maximum of 2 candles, an entry at candle 2 leaves at
// the open of candle 4.
INSTANTIATE_TEST_SUITE_P(
    Backtester, Fills,
    ::testing::Values(
        // Decided at the close of candle 1, bought at the open of candle 2.
        Case{"entryAtNextOpen",
             rules(),
             {kBelow, kSignal, {100, 100.6, 99.5, 100.2}, {100.2, 103, 99.9, 100.1}},
             {{1, 2, 3, 100, 98, 100.1, ExitReason::end, 104}}},
        // One candle touches both: the stop counts.
        Case{"stopBeforeTarget",
             rules(),
             {kBelow, kSignal, {100, 100.6, 99.5, 99.8}, {99.8, 104.5, 97, 99}},
             {{1, 2, 3, 100, 98, 98, ExitReason::stop, 104}}},
        // Opening beyond the stop fills at the open.
        Case{"stopGap",
             rules(),
             {kBelow, kSignal, {100, 100.6, 99.5, 99.8}, {97, 97.5, 96, 96.5}},
             {{1, 2, 3, 100, 98, 97, ExitReason::stop, 104}}},
        Case{"target",
             rules(),
             {kBelow, kSignal, {100, 100.6, 99.5, 99.8}, {99.8, 104.2, 99, 99.5}},
             {{1, 2, 3, 100, 98, 104, ExitReason::target, 104}}},
        // Armed at the signal close on its high (101), filled at that level inside the next candle.
        Case{"triggerFillsAtLevel",
             rules({{"trigger", {{"direction", "above"}, {"level", {{"candle", "high"}}}}}}),
             {kBelow, kSignal, {100, 101.5, 99.9, 100.1}, {100.1, 100.3, 100, 100.2}},
             {{1, 2, 3, 101, 98.98, 100.2, ExitReason::end, 105.04}}},
        // Not reached before the next close: disarmed, no trade; the later signal arms again.
        Case{"triggerExpires",
             rules({{"trigger", {{"direction", "above"}, {"level", {{"candle", "high"}}}}}}),
             {kBelow, kSignal, {100, 100.8, 99.9, 99.5}, {99.5, 99.9, 99, 99.2}},
             {}},
        // Opening beyond the level fills at the open.
        Case{"triggerGap",
             rules({{"trigger", {{"direction", "above"}, {"level", {{"candle", "high"}}}}}}),
             {kBelow, kSignal, {102, 102.5, 101.8, 102.2}, {102.2, 102.4, 102, 102.1}},
             {{1, 2, 3, 102, 99.96, 102.1, ExitReason::end, 106.08}}},
        Case{"exitRuleAtNextOpen",
             rules({{"exitWhen",
                     {{{"left", {{"candle", "close"}}}, {"op", "<"}, {"right", 99.5}}}}}),
             {kBelow, kSignal, {100, 100.6, 99.3, 99.4}, {99.6, 100, 99.2, 99.8}},
             {{1, 2, 3, 100, 98, 99.6, ExitReason::exitRule, 104}}},
        Case{"maximumDuration",
             rules({{"maxCandles", 2}}),
             {kBelow,
              kSignal,
              {100, 100.6, 99.5, 99.8},
              {99.8, 100.4, 99.6, 100.2},
              {100.3, 100.5, 99.9, 100}},
             {{1, 2, 4, 100, 98, 100.3, ExitReason::time, 104}}},
        // Short: stop above, target below.
        Case{"short",
             rules({{"side", "short"},
                    {"when", {{{"left", {{"candle", "close"}}}, {"op", "<"}, {"right", 100}}}}}),
             {{101, 101, 100.5, 100.8}, {100.8, 101, 99, 99.5}, {99.5, 99.8, 97.5, 97.8}},
             {{1, 2, 2, 99.5, 101.49, 97.8, ExitReason::end, 95.52}}}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(Backtester, LineTargetPathIsRecordedAndReached) {
    const auto out = run(
        rules({{"target", {{"kind", "line"}, {"line", {{"candle", "close"}, {"times", 1.05}}}}}}),
        {kBelow, kSignal, {100, 100.6, 99.5, 101}, {101, 107, 100.5, 106}});
    ASSERT_EQ(out.trades.size(), 1u);
    const auto& t = out.trades[0];
    EXPECT_DOUBLE_EQ(*t.targetAtEntry, 105.525);  // 1.05 × 100.5 at the signal close
    // The entry value is kept apart, so the path holds just the one recalculation made at the
    // close of candle 2: 1.05 × 101 = 106.05.
    ASSERT_EQ(t.targetPath.size(), 1u);
    EXPECT_EQ(t.targetPath[0].first, 2);
    EXPECT_DOUBLE_EQ(t.targetPath[0].second, 106.05);
    EXPECT_EQ(t.exitReason, ExitReason::target);
    // Candle 3 passes through 105.525 as well on its way to 107. Filling at 106.05 proves that the
    // target in force is the one set at the previous close.
    EXPECT_DOUBLE_EQ(t.exitPrice, 106.05);
}

TEST(Backtester, SizingRisksTheShareAndTheLeverageCapsIt) {
    struct Row {
        double stopPct;
        json sizing;
        double quantity, riskPct;
        bool capped;
    };
    const std::vector<Row> rows = {
        {2, {{"riskPct", 1}}, 50, 1, false},                          // 100 $ over a 2 $ stop
        {0.1, {{"riskPct", 1}, {"maxLeverage", 5}}, 500, 0.5, true},  // 1000 units would be 10×
        {0.1, {{"riskPct", 1}, {"maxLeverage", 20}}, 1000, 1, false},
    };
    for (const auto& row : rows) {
        // In the capped row, risking 100 over a stop of 0.1 asks for 1000 units, worth 100000.
        // Five times the capital allows 50000, hence 500 units, which lose 50 at the stop: 0.5 %
        // instead of 1 %. The entry candle never goes below 100, so the stop cannot cut the trade
        // short.
        const auto out =
            run(rules({{"stop", {{"kind", "percent"}, {"percent", row.stopPct}}}}, row.sizing),
                {kBelow, kSignal, {100, 100.05, 100, 100.02}});
        ASSERT_EQ(out.trades.size(), 1u);
        EXPECT_NEAR(out.trades[0].quantity, row.quantity, 1e-9);
        EXPECT_NEAR(out.trades[0].riskPct, row.riskPct, 1e-12);
        EXPECT_EQ(out.trades[0].capped, row.capped);
    }
}

TEST(Backtester, FeesAndFundingComeOffTheNet) {
    BacktestSettings s;
    // Differs from the default rate, which run() would have turned into zero.
    s.takerFeeRate = 0.001;
    // Funding at the opens of candles 2, 3 and 4: held at each (the exit is inside candle 4).
    std::vector<FundingPoint> funding;
    // There is a rate for each of hours 0 to 5, more than the trade needs: the hours before the
    // entry and after the exit must cost nothing.
    for (int i = 0; i < 6; ++i) funding.push_back({at(i), 0.0001});
    for (const auto& [side, fundingPaid, net] :
         std::vector<std::tuple<std::string, double, double>>{
             {"long", 1.515, 200 - 10.2 - 1.515}, {"short", -1.485, 200 - 9.8 + 1.485}}) {
        const bool isLong = side == "long";
        const json when = {
            {{"left", {{"candle", "close"}}}, {"op", isLong ? ">" : "<"}, {"right", 100}}};
        const std::vector<Ohlc> candles = isLong ? std::vector<Ohlc>{kBelow,
                                                                     kSignal,
                                                                     {100, 100.6, 99.5, 101},
                                                                     {101, 101.5, 100.5, 101.2},
                                                                     {102, 104.5, 101.5, 103}}
                                                 : std::vector<Ohlc>{{101, 101.5, 100.5, 101},
                                                                     {101, 101, 99.2, 99.5},
                                                                     {100, 100.5, 99.4, 99},
                                                                     {99, 99.5, 98.5, 98.8},
                                                                     {98, 98.5, 95.5, 97}};
        const auto out = run(rules({{"side", side}, {"when", when}}), candles, s, funding);
        ASSERT_EQ(out.trades.size(), 1u) << side;
        const auto& t = out.trades[0];
        EXPECT_DOUBLE_EQ(t.quantity, 50);
        // The long pays 50 × (100 + 101 + 102) × 0.0001 = 1.515. The short receives 50 × (100 + 99
        // + 98) × 0.0001 = 1.485, so its funding is negative and adds to the net.
        EXPECT_NEAR(t.funding, fundingPaid, 1e-9) << side;  // 50 × the three opens × 0.0001
        EXPECT_NEAR(t.fees, isLong ? 10.2 : 9.8, 1e-9);     // 0.1 % of 5000 in, of 5200 (4800) out
        EXPECT_NEAR(t.net, net, 1e-9);
        // The result in R is measured after costs, against the 100 at risk: 50 units × a stop
        // distance of 2. A target at 2 R therefore ends a little under 2.
        EXPECT_NEAR(t.r, net / 100, 1e-12);
        EXPECT_NEAR(out.finalEquity, 10000 + net, 1e-9);
    }
}

TEST(Backtester, JudgementsAreLeftAsideAndCounted) {
    const json judgment = {{"judgment", "Pas d'annonce dans l'heure"}};
    // The hybrid keeps its price condition beside the judgement and still trades on it. The second
    // set has nothing but the judgement; once that is left aside no condition remains, and this
    // must give no entry rather than one on each candle.
    auto hybrid = rules();
    hybrid["entries"][0]["when"].push_back(judgment);
    auto discretionary = rules({{"when", {judgment}}});
    const std::vector<Ohlc> candles = {
        kBelow, kSignal, {100, 100.6, 99.5, 100.2}, {100.2, 100.4, 99.9, 100.1}};
    const auto h = run(hybrid, candles);
    EXPECT_EQ(h.trades.size(), 1u);
    // Counts the judgement once for the rules, not once for each candle replayed.
    EXPECT_EQ(h.judgmentsIgnored, 1);
    const auto d = run(discretionary, candles);
    EXPECT_TRUE(d.trades.empty());
    EXPECT_EQ(d.judgmentsIgnored, 1);
}

TEST(Backtester, SignalsWithoutNextCandleAreSkipped) {
    // Built without run() because the times are altered afterwards and the period must reach hour
    // 4 to include the moved candle.
    auto b = bars({kBelow, kSignal, {100, 100.6, 99.5, 100.2}});
    // The signal closes at hour 2, but the next candle now opens at hour 3. Entering there would
    // mean acting an hour late, so the signal is dropped.
    b.t[2] += kHour;  // a hole before the last candle
    BacktestSettings s;
    s.startMs = kT0;
    s.endMs = kT0 + 4 * kHour;
    s.takerFeeRate = 0;
    const auto out = backtest(rules(), b, {}, s);
    EXPECT_TRUE(out.trades.empty());
    ASSERT_FALSE(out.skipped.empty());
    EXPECT_EQ(out.skipped[0].first, "pas de bougie suivante");
    // Skipped signals are grouped by reason with a count.
    EXPECT_EQ(out.skipped[0].second,
              2);  // the signal before the hole and the one on the last candle
}

TEST(Backtester, ReportsSplitByTheVerificationStart) {
    // Trade 1: +2 R (target) in the construction; trade 2: −1 R (stop) in the verification.
    const std::vector<Ohlc> candles = {kBelow,
                                       kSignal,
                                       {100, 100.6, 99.5, 99.8},
                                       {99.8, 104.2, 99, 99.5},
                                       {99.5, 99.8, 99.2, 100.5},
                                       {100, 100.2, 97, 97.5},
                                       kBelow};
    BacktestSettings s;
    // Candle 4 gives the second signal, so the second trade lies entirely in the verification,
    // while the first has ended in candle 3.
    s.verificationFromMs = at(4);
    s.keepDrawdown = true;
    const auto out = run(rules(), candles, s);
    // The replay's drawdown at every candle: its worst is the report's.
    ASSERT_EQ(out.drawdownPct.size(), candles.size());
    EXPECT_NEAR(*std::max_element(out.drawdownPct.begin(), out.drawdownPct.end()),
                out.overall.maxDrawdownPct, 1e-12);
    // The entry candle closes at 99.8, which puts 50 units 10 below the starting 10000. Open
    // losses count in the drawdown, not just closed ones.
    EXPECT_NEAR(out.drawdownPct[2], 0.1, 1e-9);
    ASSERT_EQ(out.trades.size(), 2u);
    EXPECT_NEAR(out.trades[0].r, 2, 1e-12);
    // The second position is sized on the grown capital: 1 % of 10200 over a stop of 2 gives 51
    // units, which lose 102 and still make exactly −1 R.
    EXPECT_NEAR(out.trades[1].r, -1, 1e-12);
    const auto& all = out.overall;
    EXPECT_EQ(all.trades, 2);
    EXPECT_EQ(all.wins, 1);
    EXPECT_EQ(all.losses, 1);
    EXPECT_DOUBLE_EQ(*all.winRatePct, 50);
    EXPECT_NEAR(all.totalR, 1, 1e-12);
    EXPECT_NEAR(*all.expectancyR, 0.5, 1e-12);
    EXPECT_NEAR(all.net, 200 - 102, 1e-9);  // the second trade risks 1 % of 10200
    EXPECT_NEAR(all.returnPct, 0.98, 1e-9);
    EXPECT_NEAR(*all.averageWinPct, 2, 1e-9);
    EXPECT_NEAR(*all.averageLossPct, -1, 1e-9);
    ASSERT_TRUE(out.construction && out.verification);
    EXPECT_EQ(out.construction->trades, 1);
    EXPECT_EQ(out.verification->trades, 1);
    // One losing trade gives a win rate of 0, which is a real figure. The average win is
    // different: with no win to average, it must stay empty instead of showing 0.
    EXPECT_EQ(out.verification->winRatePct, 0.0);
    EXPECT_NEAR(out.verification->returnPct, -1, 1e-9);  // of the 10200 it started with
    EXPECT_FALSE(out.verification->averageWinR.has_value());
    // The worst fall: from 10200 to 10098 at the second stop; the construction's, 10 $ below 10000
    // at the first entry candle's close.
    EXPECT_NEAR(all.maxDrawdownPct, 102.0 / 10200 * 100, 1e-9);
    EXPECT_NEAR(out.verification->maxDrawdownPct, 102.0 / 10200 * 100, 1e-9);
    EXPECT_NEAR(out.construction->maxDrawdownPct, 0.1, 1e-9);
    EXPECT_NEAR(*all.averageRiskPct, 1, 1e-12);
}

// Plain figures must be finite numbers. The optional ones may be empty, which is how a figure that
// cannot be worked out is told, but a value that is present must be finite.
void expectFinite(const Report& r, const char* part) {
    for (double v : {r.totalR, r.net, r.returnPct, r.maxDrawdownPct, r.fees, r.funding})
        EXPECT_TRUE(std::isfinite(v)) << part;
    for (const auto& v :
         {r.winRatePct, r.averageWinPct, r.averageLossPct, r.averageWinR, r.averageLossR,
          r.expectancyR, r.averageRiskPct, r.minRiskPct, r.maxRiskPct})
        EXPECT_TRUE(!v || std::isfinite(*v)) << part;
}

TEST(Backtester, AVerificationThatStartsWithNoCapitalHasFiniteFigures) {
    // All the capital at risk; one hour's funding takes what the open loss leaves, so the capital
    // marked at the close before the verification is exactly 0, then falls below it.
    BacktestSettings s;
    s.verificationFromMs = at(3);
    s.keepDrawdown = true;
    // Risking 10000 over a stop of 2 buys 5000 units, worth 500000 at the entry. One hour at 0.01
    // costs 5000 and the close at 99 loses another 5000, which brings the capital to exactly 0
    // when the verification starts. Percentages of that starting capital would divide by zero.
    const std::vector<FundingPoint> funding = {{at(2), 0.01}};
    const auto out =
        run(rules({{"target", nullptr}}, {{"riskPct", 100}}),
            {kBelow, kSignal, {100, 100.2, 99, 99}, {99, 99.2, 98.5, 98.6}}, s, funding);
    ASSERT_EQ(out.trades.size(), 1u);
    EXPECT_DOUBLE_EQ(out.trades[0].funding, 5000);
    ASSERT_TRUE(out.construction && out.verification);
    expectFinite(out.overall, "overall");
    expectFinite(*out.construction, "construction");
    expectFinite(*out.verification, "verification");
    EXPECT_EQ(out.verification->maxDrawdownPct, 0);      // no capital left to fall from
    // The last close of 98.6 makes the open loss 7000; with the 5000 of funding the fall is 12000
    // from a peak of 10000. The low of 98.5 stays above the stop at 98, so the position lasts to
    // the end.
    EXPECT_NEAR(out.overall.maxDrawdownPct, 120, 1e-9);  // from 10000 to −2000
    for (double dd : out.drawdownPct) EXPECT_TRUE(std::isfinite(dd));
}

TEST(Backtester, FundingIsPaidForEveryHourHeldAcrossAHole) {
    // Hours 4 and 5 are missing while the position is held: they pay on the value at the close
    // before the hole, the others at their candle's open.
    auto b = bars({kBelow,
                   kSignal,
                   {100, 100.6, 99.5, 101},
                   {101, 101.5, 100.5, 101.2},
                   {102, 102.5, 101.5, 102},
                   {102, 102.4, 101.8, 102.2}});
    // The last two candles now open at hours 6 and 7, leaving hours 4 and 5 empty. run() would end
    // the period after six hours, one per candle, and cut them off, so the period is set by hand
    // below.
    b.t[4] += 2 * kHour;
    b.t[5] += 2 * kHour;
    std::vector<FundingPoint> funding;
    for (int h = 0; h < 8; ++h) funding.push_back({at(h), 0.0001});
    BacktestSettings s;
    s.startMs = kT0;
    s.endMs = at(8);
    s.takerFeeRate = 0;
    s.priceDecimals = 4;
    const auto out = backtest(rules({{"target", nullptr}}), b, funding, s);
    ASSERT_EQ(out.trades.size(), 1u);
    EXPECT_EQ(out.trades[0].exitReason, ExitReason::end);
    // The terms follow the hours: opens of 100 and 101, the close of 101.2 twice for the two
    // missing hours, then opens of 102 and 102. They add up to 607.4, and 50 units at 0.0001 pay
    // 3.037.
    EXPECT_NEAR(out.trades[0].funding, 50 * 0.0001 * (100 + 101 + 2 * 101.2 + 102 + 102), 1e-12);
}

TEST(Backtester, TheSameLevelLandsOnTheSameTickWhateverTheHistoryBefore) {
    // The stop is the SMA 4 of closes whose exact average, 100.15, is half-way between two ticks
    // of 0.1; before them, more or less history of prices far from it.
    auto levelAfter = [](std::size_t before) {
        std::vector<Ohlc> candles;
        // Prices swing between about 25000 and 35000. An average kept as a running sum over them
        // would carry tiny rounding errors into the last four closes, enough to tip an exact half
        // to the other tick.
        for (std::size_t k = 0; k < before; ++k) {
            const double p = std::round((30000 + 5000 * std::sin(0.01 * double(k))) * 10) / 10;
            candles.push_back({p, p + 0.3, p - 0.3, p + 0.1 * double(k % 7)});
        }
        // These four closes add up to 400.6, and a quarter of that is 100.15. With one decimal the
        // stop has to land on 100.2, not 100.1.
        for (double c : {100.1, 100.2, 100.3, 100.0}) candles.push_back({c, c + 0.1, c - 0.1, c});
        candles.push_back({101, 101.5, 100.9, 101.2});
        BacktestSettings s;
        // Earlier closes also satisfy the entry condition of being above 99. Starting here keeps
        // the history out of the decisions while it still feeds the average.
        s.startMs = at(static_cast<int>(before) + 3);  // decisions from the window's last close
        s.endMs = at(static_cast<int>(candles.size()));
        s.takerFeeRate = 0;
        s.priceDecimals = 1;
        const auto out = backtest(
            rules({{"when", {{{"left", {{"candle", "close"}}}, {"op", ">"}, {"right", 99}}}},
                   {"stop", {{"kind", "level"}, {"level", {{"indicator", "sma"}, {"period", 4}}}}},
                   {"target", nullptr}}),
            bars(candles), {}, s);
        EXPECT_EQ(out.trades.size(), 1u) << before;
        // Zero stands for no trade, so the comparison below fails cleanly instead of reading an
        // empty list.
        return out.trades.empty() ? 0.0 : out.trades[0].stop;
    };
    // Starts with no history at all, where the average has just its four candles, and goes up to a
    // length where accumulated errors would show.
    for (std::size_t before : {0, 1, 3, 10, 997, 20000, 200000})
        EXPECT_DOUBLE_EQ(levelAfter(before), 100.2) << before << " candles before";
}

TEST(Backtester, TheEquityCurveHasOnePointPerInstant) {
    // The first trade exits at the verification's first open, the second at the period's end.
    BacktestSettings s;
    // Candle 2 closes at 99.4, under the exit level of 99.5, so the first trade leaves at the open
    // of candle 3. That is the very instant the verification begins, and two events at one time
    // must not give two points.
    s.verificationFromMs = at(3);
    const auto out =
        run(rules({{"exitWhen", {{{"left", {{"candle", "close"}}}, {"op", "<"}, {"right", 99.5}}}},
                   {"target", nullptr}}),
            {kBelow,
             kSignal,
             {100, 100.6, 99.3, 99.4},
             {99.6, 100, 99.2, 100.5},
             {100.5, 100.9, 100.2, 100.6},
             {100.6, 101, 100.4, 100.8}},
            s);
    ASSERT_EQ(out.trades.size(), 2u);
    EXPECT_EQ(out.trades[0].closedAt, at(3));
    EXPECT_EQ(out.trades[1].exitReason, ExitReason::end);
    for (std::size_t k = 1; k < out.equity.size(); ++k)
        EXPECT_LT(out.equity[k - 1].first, out.equity[k].first) << k;
    // The curve has a point at the start, at the exit that coincides with the split, and at the
    // end; the second entry at candle 4 adds none. The first trade buys at 100 and sells at 99.6,
    // so the middle point is 9980.
    const std::vector<std::pair<std::int64_t, double>> expected = {
        {kT0, 10000}, {at(3), 10000 + out.trades[0].net}, {at(6), out.finalEquity}};
    EXPECT_EQ(out.equity, expected);
}

}  // namespace
}  // namespace tavro::rules::backtest

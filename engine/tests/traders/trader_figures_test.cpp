/*
 * Tests the figures shown for a trader, from the generated wallets up to the French text. The
 * universe must give the same trades on each start and for later end dates; computeIndicators
 * turns an account history and a period into figures, which riskAlerts and writeFiche then use.
 * One small history is worked out by hand, while the sheet is checked by finding each number of
 * its text among the figures. Most figures are optionals, empty when the history gives nothing to
 * compute them from.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "traders/follow_alerts.h"
#include "traders/french_number.h"
#include "traders/risk_alerts.h"
#include "traders/trader_fiche.h"
#include "traders/trader_indicators.h"
#include "traders/trader_universe.h"

namespace tavro::traders {
namespace {

constexpr std::int64_t kH = 3'600'000;
// Far enough after the origin for a history to begin 40 days before the window.
constexpr std::int64_t kFrom = kUniverseOriginMs + 100 * kDayMs;

// Opening and closing are given in hours after kFrom, so a closing hour beyond the window stands
// for a trade still open at its end.
Trade trade(const char* coin, bool isLong, std::int64_t openH, std::int64_t closeH, double open,
            double close, double size, double equity, double pnl) {
    Trade t;
    t.coin = coin;
    t.isLong = isLong;
    t.openMs = kFrom + openH * kH;
    t.closeMs = kFrom + closeH * kH;
    t.openPrice = open;
    t.closePrice = close;
    t.size = size;
    t.equityAtOpen = equity;
    t.pnlUsd = pnl;
    return t;
}

TEST(TraderUniverse, IsTheSameOnEveryStart) {
    const TraderUniverse a(300), b(300);
    const auto until = kUniverseOriginMs + 200 * kDayMs;
    // Samples nine wallets, 0 to 296. Doubles are compared exactly on purpose: the same wallet
    // must come out bit for bit the same.
    for (int i = 0; i < 300; i += 37) {
        EXPECT_EQ(a.style(i).address, b.style(i).address);
        EXPECT_EQ(a.style(i).coins, b.style(i).coins);
        const auto ta = a.trades(a.style(i), until), tb = b.trades(b.style(i), until);
        ASSERT_EQ(ta.size(), tb.size());
        for (std::size_t k = 0; k < ta.size(); ++k) {
            EXPECT_EQ(ta[k].openMs, tb[k].openMs);
            EXPECT_EQ(ta[k].pnlUsd, tb[k].pnlUsd);
        }
    }
    // An address is 0x and 40 digits.
    EXPECT_EQ(a.style(0).address.size(), 42u);
    EXPECT_NE(a.style(0).address, a.style(1).address);
}

TEST(TraderUniverse, AHistoryNeverChangesAsTimePasses) {
    const TraderUniverse u(40);
    const auto& w = u.style(7);
    const auto early = u.trades(w, kUniverseOriginMs + 150 * kDayMs);
    const auto later = u.trades(w, kUniverseOriginMs + 250 * kDayMs);
    ASSERT_LE(early.size(), later.size());
    // The shorter history must be a prefix of the longer one: moving the end date may add trades
    // but not alter those already there.
    for (std::size_t k = 0; k < early.size(); ++k) {
        EXPECT_EQ(early[k].openMs, later[k].openMs);
        EXPECT_EQ(early[k].openPrice, later[k].openPrice);
        EXPECT_EQ(early[k].pnlUsd, later[k].pnlUsd);
    }
}

TEST(TraderUniverse, NoAccountGoesBelowZero) {
    const TraderUniverse u(150);
    const auto until = kUniverseOriginMs + 330 * kDayMs;
    for (int i = 0; i < u.size(); ++i) {
        const auto& w = u.style(i);
        const auto trades = u.trades(w, until);
        double equity = w.baseAccountUsd, peak = equity;
        std::vector<const Trade*> byClose;
        for (const auto& t : trades) byClose.push_back(&t);
        // PnL reaches the account when a trade closes, and trades may overlap, so equity has to be
        // followed in closing order.
        std::sort(byClose.begin(), byClose.end(),
                  [](const Trade* a, const Trade* b) { return a->closeMs < b->closeMs; });
        for (const auto* t : byClose) {
            equity += t->pnlUsd;
            peak = std::max(peak, equity);
            ASSERT_GE(equity, 0) << w.address;
            ASSERT_LE((peak - equity) / peak, 1.0);
        }
    }
}

// Four closed trades and one open, figures worked out by hand.
TEST(TraderIndicators, SmallHistoryByHand) {
    AccountHistory h;
    h.firstActivityMs = kFrom - 40 * kDayMs;
    h.equityBefore = 1000;
    h.trades = {
        trade("BTC", true, 1, 3, 100, 110, 10, 1000, 100),     // +100, lev 1
        trade("ETH", false, 5, 9, 50, 55, 20, 1100, -50),      // −50, lev 1000/1100
        trade("BTC", true, 30, 32, 100, 102, 30, 1050, 60),    // +60, lev 3000/1050
        trade("xyz:GOLD", true, 40, 41, 10, 9, 40, 1110, -40),  // −40, lev 400/1110
        trade("BTC", true, 50, 1000, 100, 100, 5, 1070, 0),     // still open
    };
    // The window is 168 hours long, so the last trade, which closes at hour 1000, is open at its
    // end.
    const PeriodWindow w{kFrom, kFrom + 7 * kDayMs, 7};
    const auto x = computeIndicators(h, w);
    EXPECT_DOUBLE_EQ(*x.pnlUsd, 70);
    // The net of 70 over the 1000 held before the window.
    EXPECT_DOUBLE_EQ(*x.returnPct, 0.07);
    // Equity 1000 → 1100 (peak) → 1050 → 1110 (peak) → 1070: worst fall 50 / 1100.
    EXPECT_NEAR(*x.maxDrawdownPct, 50.0 / 1100, 1e-12);
    EXPECT_GE(*x.maxDrawdownPct, 0);
    EXPECT_DOUBLE_EQ(*x.winRate, 0.5);
    // Mean gain (100 + 60) / 2 = 80 against mean loss (50 + 40) / 2 = 45.
    EXPECT_DOUBLE_EQ(*x.winLossRatio, 80.0 / 45);
    EXPECT_EQ(*x.trades, 4);
    EXPECT_EQ(*x.openTrades, 1);
    // Two fills for each of the four closed trades and one for the open one.
    EXPECT_EQ(*x.fills, 9);
    EXPECT_DOUBLE_EQ(*x.worstTradeUsd, -50);
    // The mean over the losing trades of the loss divided by the equity at opening.
    EXPECT_NEAR(*x.riskPerTrade, (50.0 / 1100 + 40.0 / 1110) / 2, 1e-12);
    // The share can exceed 1, since the losses lower the net but not the gains.
    EXPECT_DOUBLE_EQ(*x.top3Share, 160.0 / 70);  // the two gains over the net of 70
    EXPECT_EQ(*x.tradesForHalfGain, 1);
    // Regularity: 5 whole weeks since the first activity... the window's one week is positive.
    EXPECT_EQ(x.weeksCounted, 6);
    // From first activity to the end of the window there are 40 + 7 = 47 days, which hold six
    // whole weeks; only the last of them has trades.
    EXPECT_EQ(*x.weeksPositive, 1);
    EXPECT_DOUBLE_EQ(*x.historyDays, 47);
    ASSERT_EQ(x.positions.size(), 1u);
    // Only the open position counts: 5 × 100 over an equity of 1070.
    EXPECT_NEAR(*x.currentLeverage, 500.0 / 1070, 1e-12);
    EXPECT_EQ(x.topAssets.front().key, "BTC");
    bool metals = false;
    for (const auto& c : x.assetClasses) metals |= c.key == "metals" && c.share > 0;
    EXPECT_TRUE(metals);
    // One point more than there are closed trades, and the last stands at the net.
    ASSERT_EQ(x.pnlCurve.size(), 5u);
    EXPECT_DOUBLE_EQ(x.pnlCurve.back().second, 70);
}

TEST(TraderIndicators, NoTradesLeavesFiguresUnknown) {
    AccountHistory h;
    h.firstActivityMs = kFrom;
    h.equityBefore = 500;
    const auto x = computeIndicators(h, {kFrom, kFrom + 7 * kDayMs, 7});
    EXPECT_EQ(*x.trades, 0);
    // With no trades a rate would be 0 / 0, so it stays empty, whereas the count and the drawdown
    // are a true 0.
    EXPECT_FALSE(x.winRate);
    EXPECT_FALSE(x.avgLeverage);
    EXPECT_DOUBLE_EQ(*x.maxDrawdownPct, 0);
    EXPECT_EQ(x.weeksCounted, 1);
}

// Gives back the numbers of a French text as doubles, so that 1 234,5 becomes 1234.5. Signs are
// not part of the pattern, so a loss comes out positive, which is why the allowed figures are
// compared by absolute value.
std::vector<double> numbersIn(const std::string& text) {
    // French numbers: digits in groups split by a narrow no-break space, a comma for decimals.
    static const std::regex number("[0-9]+(?:\u202f[0-9]{3})*(?:,[0-9]+)?");
    std::vector<double> out;
    for (std::sregex_iterator it(text.begin(), text.end(), number), end; it != end; ++it) {
        auto s = it->str();
        std::string plain;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // The narrow space takes three bytes in UTF-8: two are skipped here and the third by
            // the loop's own increment.
            if (s.compare(i, 3, "\u202f") == 0) {
                i += 2;
                continue;
            }
            plain += s[i] == ',' ? '.' : s[i];
        }
        out.push_back(std::stod(plain));
    }
    return out;
}

TEST(TraderFiche, WritesOnlyNumbersFromTheFigures) {
    const TraderUniverse u(60);
    for (int i = 0; i < 60; i += 6) {
        AccountHistory h;
        const auto& w = u.style(i);
        const auto to = kUniverseOriginMs + 300 * kDayMs;
        h.trades = u.trades(w, to);
        h.firstActivityMs = w.firstActivityMs;
        // Equity at the start of the window, the base for returns and drawdown over the thirty
        // days.
        h.equityBefore = equityAt(w, h.trades, to - 30 * kDayMs);
        const auto x = computeIndicators(h, {to - 30 * kDayMs, to, 30});
        const auto alerts = riskAlerts(x);
        const auto f = writeFiche(x, alerts, true);
        // Every figure the sheet shows, in the units the texts use.
        std::vector<double> allowed = {30, 3, static_cast<double>(x.weeksCounted)};
        for (const auto& v : {x.pnlUsd, x.avgLeverage, x.maxLeverage})
            if (v) allowed.push_back(std::abs(*v));
        // These are fractions that the texts write as percentages: 0.123 appears as 12,3.
        for (const auto& v : {x.returnPct, x.winRate, x.maxDrawdownPct, x.top3Share, x.riskPerTrade,
                              x.nearestLiquidationPct})
            if (v) allowed.push_back(std::abs(*v) * 100);
        for (const auto& v : {x.weeksPositive, x.trades, x.fills, x.liquidations})
            if (v) allowed.push_back(*v);
        for (const auto& a : alerts)
            if (a.threshold) {
                // A threshold may be an amount or a fraction depending on the alert, so both
                // readings are allowed.
                allowed.push_back(*a.threshold);
                allowed.push_back(*a.threshold * 100);
            }
        std::vector<std::string> texts = f.data;
        texts.insert(texts.end(), f.vigilance.begin(), f.vigilance.end());
        texts.push_back(f.reliability);
        for (const auto& t : texts)
            for (const double n : numbersIn(t)) {
                const bool known = std::any_of(allowed.begin(), allowed.end(), [&](double a) {
                    return std::abs(a - n) <= 0.5 + 1e-9;  // texts round to a whole or a tenth
                });
                EXPECT_TRUE(known) << n << " in « " << t << " »";
            }
    }
}

TEST(FollowAlerts, AWorseFigureRaisesOneAlertEach) {
    const FollowSnapshot before{"2026-12-01", 0.10, 3, 8, 1, 0.5};
    struct Case {
        FollowSnapshot after;
        std::vector<std::string> kinds;
    };
    // The drawdown alert starts at five points more, bound included. In doubles 0.15 − 0.10 falls
    // just under 0.05, so a bare >= on the difference would miss the third case. Figures that
    // improve raise nothing, and the order of the kinds matters.
    const std::vector<Case> cases = {
        {{"2026-12-02", 0.10, 3, 8, 1, 0.5}, {}},
        {{"2026-12-02", 0.149, 3, 8, 1, 0.5}, {}},
        {{"2026-12-02", 0.15, 3, 8, 1, 0.5}, {"drawdown"}},
        {{"2026-12-02", 0.10, 4.5, 8, 1, 0.5}, {"leverage"}},
        {{"2026-12-02", 0.30, 5, 8, 1, 0.05}, {"drawdown", "leverage", "liquidation"}},
        {{"2026-12-02", 0.05, 2, 8, 1, 0.9}, {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> kinds;
        for (const auto& a : worseningAlerts(before, c.after)) {
            kinds.push_back(a.kind);
            EXPECT_EQ(a.day, "2026-12-02");
        }
        EXPECT_EQ(kinds, c.kinds) << *c.after.maxDrawdownPct;
    }
}

TEST(FrenchNumber, GroupsAndSigns) {
    EXPECT_EQ(frenchNumber(1234567.891, 2), "1\u202f234\u202f567,89");
    // Rounds to zero, so the minus sign is dropped.
    EXPECT_EQ(frenchNumber(-0.04, 1), "0,0");
    // A half rounds away from zero, to 13 and not to the even 12, and the sign is the typographic
    // minus U+2212 instead of a hyphen.
    EXPECT_EQ(frenchNumber(-12.5, 0), "\u221213");
    // Takes a fraction, multiplies it by 100 and puts a no-break space before the sign.
    EXPECT_EQ(frenchPercent(0.123, 1), "12,3\u00a0%");
}

}  // namespace
}  // namespace tavro::traders

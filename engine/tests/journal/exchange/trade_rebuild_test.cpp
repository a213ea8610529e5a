/*
 * Checks how a list of exchange fills becomes closed trades. Following the position of each symbol
 * from fill to fill, a trade runs from the fill that opens it to the one that brings the position
 * back to zero or through it. Prices are averaged by size, and fees and funding go to the trade
 * they belong to.
 */
#include <gtest/gtest.h>

#include "journal/exchange/trade_rebuild.h"

namespace tavro::journal::exchange {
namespace {

// The fill's id is built from the symbol and the time, as in "ETH-1", so two fills of one symbol
// need different times. startPosition is left empty unless a test sets it.
Fill fill(const char* symbol, bool buy, double size, double price, std::int64_t at, double fee = 0,
          const char* order = "") {
    return {symbol, buy, size, price, fee, at, std::string(symbol) + "-" + std::to_string(at), order, std::nullopt};
}

TEST(TradeRebuild, NetsPartialClosesAndAFlipIntoTwoTrades) {
    // Long 1 at 100, add 1 at 110 (average 105), close half at 120, then sell 3 at 130: the
    // long closes and a short of 1.5 opens at 130, closed by a buy at 125.
    const std::vector<Fill> fills{
        fill("ETH", true, 1, 100, 1, 0.1, "o1"),  fill("ETH", true, 1, 110, 2, 0.1, "o2"),
        fill("ETH", false, 1, 120, 3, 0.1, "o3"), fill("ETH", false, 2.5, 130, 4, 0.5, "o4"),
        fill("ETH", true, 1.5, 125, 5, 0.15, "o5"),
    };
    // The payment at time 2 falls within the long, the one at 5 within the short, and the BTC one
    // belongs to no trade here.
    const std::vector<FundingPayment> funding{{"ETH", 0.3, 2}, {"ETH", -0.2, 5}, {"BTC", 9, 3}};
    // The ETH position goes 1, 2, 1, -1.5, 0.
    const auto r = rebuildTrades(fills, funding);
    ASSERT_EQ(r.trades.size(), 2u);
    const auto& l = r.trades[0];
    EXPECT_EQ(l.side, "long");
    // The key is the symbol and the id of the fill that opened the trade.
    EXPECT_EQ(l.tradeKey, "ETH:ETH-1");
    EXPECT_DOUBLE_EQ(l.size, 2);
    EXPECT_DOUBLE_EQ(l.entryPrice, 105);
    EXPECT_DOUBLE_EQ(l.exitPrice, 125);  // 1 at 120 and 1 at 130
    // The flipping fill's fee is shared by size: 1 of its 2.5 closed the long.
    EXPECT_DOUBLE_EQ(l.fees, 0.1 + 0.1 + 0.1 + 0.2);
    EXPECT_DOUBLE_EQ(l.funding, 0.3);
    // "o4" both closes the long and opens the short, and is listed with the long.
    EXPECT_EQ(l.orderIds, (std::vector<std::string>{"o1", "o2", "o3", "o4"}));
    EXPECT_EQ(l.openedMs, 1);
    EXPECT_EQ(l.closedMs, 4);
    const auto& s = r.trades[1];
    EXPECT_EQ(s.side, "short");
    EXPECT_DOUBLE_EQ(s.size, 1.5);
    EXPECT_DOUBLE_EQ(s.entryPrice, 130);
    EXPECT_DOUBLE_EQ(s.exitPrice, 125);
    // The rest of the flipping fill's fee, 0.5 * 1.5 / 2.5 = 0.3, plus the closing fee.
    EXPECT_DOUBLE_EQ(s.fees, 0.3 + 0.15);
    EXPECT_DOUBLE_EQ(s.funding, -0.2);
    EXPECT_EQ(r.openAtStart, 0);
    EXPECT_EQ(r.stillOpen, 0);
}

TEST(TradeRebuild, APositionOpenAtEitherEndIsIgnoredNotGuessed) {
    auto first = fill("BTC", false, 1, 50000, 1);
    // Selling 1 brings this position to zero, but its entry price is unknown, so it gives no trade
    // and is only counted.
    first.startPosition = 1;  // already long when the history starts
    const std::vector<Fill> fills{first, fill("SOL", true, 10, 150, 2), fill("ETH", true, 1, 100, 3),
                                  fill("ETH", false, 1, 90, 4)};
    const auto r = rebuildTrades(fills, {});
    ASSERT_EQ(r.trades.size(), 1u);
    EXPECT_EQ(r.trades[0].symbol, "ETH");
    EXPECT_DOUBLE_EQ(r.trades[0].exitPrice, 90);
    EXPECT_EQ(r.openAtStart, 1);
    EXPECT_EQ(r.stillOpen, 1);
}

// Trades are compared index by index, so their order must hold too, not just their keys.
TEST(TradeRebuild, TheSameFillsGiveTheSameKeysInAnyOrder) {
    std::vector<Fill> fills{fill("ETH", true, 1, 100, 1), fill("ETH", false, 1, 110, 2),
                            fill("ETH", true, 2, 105, 3), fill("ETH", false, 2, 100, 4)};
    const auto a = rebuildTrades(fills, {});
    std::reverse(fills.begin(), fills.end());
    const auto b = rebuildTrades(fills, {});
    ASSERT_EQ(a.trades.size(), 2u);
    ASSERT_EQ(b.trades.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(a.trades[i].tradeKey, b.trades[i].tradeKey);
}

}  // namespace
}  // namespace tavro::journal::exchange

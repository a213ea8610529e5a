/*
 * Checks the engine's order rules as plain functions, without a server: the safeguards, the entry
 * price, the decimal arithmetic beneath them and the reading of an order form. The safeguard tests
 * start from an order and a state that pass the default limits, then spoil one thing or several
 * and compare the refusal codes and their order. Amounts are exact decimals, so the boundary cases
 * can sit a hair from the limit.
 */
#include "execution/order_checks.h"

#include <gtest/gtest.h>

#include "decimal/decimal_arithmetic.h"
#include "execution/limits.h"
#include "execution/order_request.h"
#include "http/error.h"

namespace tavro::execution {
namespace {

// Dereferences without a check, so the text given must parse.
Decimal d(const char* t) { return *Decimal::parse(t); }

OrderRequest goodOrder() {
    OrderRequest o;
    o.market = "BTC";
    o.side = Side::long_;
    // At the reference price of 100000 this is worth exactly 1000, which passes; the notional case
    // uses 0.01000001, worth 1000.001, and is refused.
    o.quantity = d("0.01");
    o.leverage = 2;
    o.stopLoss = d("95000");
    return o;
}

CheckState goodState() {
    CheckState s;
    s.referencePrice = d("100000");
    s.openMarkets = 1;
    s.dailyLoss = d("10");
    return s;
}

// Each safeguard alone, in the engine's fixed order, with the code the order result carries.
TEST(OrderChecks, RefusesEachBreachWithItsCode) {
    // Several cases sit on a boundary: a long's stop equal to the reference price counts as the
    // wrong side, and the good order's stop at 95000 becomes wrong once the side is short. The
    // second leverage case raises the user's limit to 50 to show that the hard ceiling still
    // refuses.
    const struct {
        const char* code;
        void (*spoil)(OrderRequest&, CheckState&, Limits&);
    } cases[] = {
        {"kill_switch", [](OrderRequest&, CheckState& s, Limits&) { s.killSwitchActive = true; }},
        {"tools_mismatch", [](OrderRequest&, CheckState& s, Limits&) { s.toolsMatch = false; }},
        {"market_pending", [](OrderRequest&, CheckState& s, Limits&) { s.pendingMarkets = {"BTC"}; }},
        {"market_not_allowed", [](OrderRequest&, CheckState&, Limits& l) { l.allowedMarkets = {"ETH"}; }},
        {"leverage", [](OrderRequest& o, CheckState&, Limits&) { o.leverage = 4; }},
        {"leverage", [](OrderRequest& o, CheckState&, Limits& l) { l.maxLeverage = 50; o.leverage = hardMaxLeverage + 1; }},
        {"stop_required", [](OrderRequest& o, CheckState&, Limits&) { o.stopLoss.reset(); }},
        {"stop_wrong_side", [](OrderRequest& o, CheckState&, Limits&) { o.stopLoss = d("100000"); }},
        {"stop_wrong_side", [](OrderRequest& o, CheckState&, Limits&) { o.side = Side::short_; }},
        {"take_profit_wrong_side", [](OrderRequest& o, CheckState&, Limits&) { o.takeProfit = d("99999.9"); }},
        {"notional", [](OrderRequest& o, CheckState&, Limits&) { o.quantity = d("0.01000001"); }},
        {"open_positions", [](OrderRequest&, CheckState& s, Limits&) { s.openMarkets = 3; }},
        {"rate", [](OrderRequest&, CheckState& s, Limits&) { s.ordersLastMinute = 6; }},
        {"daily_loss", [](OrderRequest&, CheckState& s, Limits&) { s.dailyLoss = d("200"); }},
    };
    {
        auto limits = defaultLimits();
        EXPECT_TRUE(checkOrder(limits, goodOrder(), goodState()).empty());
    }
    for (const auto& c : cases) {
        // Fresh copies for each case, so what one spoils can't reach the next.
        auto o = goodOrder();
        auto s = goodState();
        auto l = defaultLimits();
        c.spoil(o, s, l);
        const auto refusals = checkOrder(l, o, s);
        // Exactly one refusal shows that the change broke its own rule and no other.
        ASSERT_EQ(refusals.size(), 1u) << c.code;
        EXPECT_EQ(refusals[0].code, c.code);
        EXPECT_FALSE(refusals[0].message.empty());
    }
}

TEST(OrderChecks, ReportsEveryBreachInOrderAndLetsAnOpenMarketGrow) {
    auto o = goodOrder();
    auto s = goodState();
    s.killSwitchActive = true;
    s.dailyLoss = d("500");
    o.stopLoss.reset();
    // Refusals follow the order of the checks, not the order in which the test broke them: the
    // daily loss was set before the stop was removed but comes after it.
    const auto refusals = checkOrder(defaultLimits(), o, s);
    ASSERT_EQ(refusals.size(), 3u);
    EXPECT_EQ(refusals[0].code, "kill_switch");
    EXPECT_EQ(refusals[1].code, "stop_required");
    EXPECT_EQ(refusals[2].code, "daily_loss");

    auto full = goodState();
    full.openMarkets = 3;
    full.marketAlreadyOpen = true;  // adding to a market already counted opens nothing new
    EXPECT_TRUE(checkOrder(defaultLimits(), goodOrder(), full).empty());
}

TEST(OrderChecks, AMarketableLimitEntersAtTheMid) {
    auto o = goodOrder();
    o.orderType = OrderType::limit;
    o.limitPrice = d("101000");
    // A long ready to pay 101000 fills at once at the mid of 100000; at 99000 it waits and enters
    // at its limit. For a short the comparison turns round: 99000 is below the mid, so it enters
    // at the mid.
    EXPECT_EQ(entryPrice(o, d("100000")).text(), "100000");
    o.limitPrice = d("99000");
    EXPECT_EQ(entryPrice(o, d("100000")).text(), "99000");
    o.side = Side::short_;
    EXPECT_EQ(entryPrice(o, d("100000")).text(), "100000");
}

TEST(DecimalArithmetic, IsExactAndRoundsHalfAwayFromZero) {
    using namespace decimal;
    EXPECT_EQ(multiply(d("0.015"), d("1"), 2)->text(), "0.02");
    EXPECT_EQ(multiply(d("-0.015"), d("1"), 2)->text(), "-0.02");
    EXPECT_EQ(multiply(d("0.014"), d("1"), 2)->text(), "0.01");
    EXPECT_EQ(multiply(d("0.010"), d("87123.4"), 8)->text(), "871.23400000");
    EXPECT_EQ(add(d("0.1"), d("0.2"))->text(), "0.3");
    EXPECT_EQ(subtract(d("1"), d("1.005"))->text(), "-0.005");
    EXPECT_EQ(divide(d("10"), d("3"), 4)->text(), "3.3333");
    EXPECT_EQ(divide(d("-2"), d("3"), 2)->text(), "-0.67");
    EXPECT_FALSE(divide(d("1"), d("0"), 2));
    // The product needs more than 64 bits of units, so the result is empty, as it is for a zero
    // divisor.
    EXPECT_FALSE(multiply(d("9223372036854775807"), d("10"), 0));
    EXPECT_EQ(compare(d("1.50"), d("1.5")), 0);
    EXPECT_EQ(compare(d("-0.01"), d("0")), -1);
}

// What the engine takes from a form: plain decimal texts only, leading zeros dropped, digits kept.
TEST(OrderRequestReading, TakesPlainDecimalsAndNamesEachBadField) {
    auto order = readOrderRequest({{"connector", "simulator"}, {"market", "BTC"}, {"side", "long"},
                                   {"quantity", "0.010"}, {"leverage", 1}, {"orderType", "market"}});
    EXPECT_EQ(order.quantity.text(), "0.010");
    order = readOrderRequest({{"market", "BTC"}, {"side", "short"}, {"quantity", "007"}, {"leverage", 1},
                              {"orderType", "limit"}, {"limitPrice", "1.5"}});
    EXPECT_EQ(order.quantity.text(), "7");

    const struct {
        const char* field;
        nlohmann::json value;
    } bad[] = {{"quantity", "0"},      {"quantity", "1.5e3"}, {"quantity", "0,01"}, {"quantity", "-1"},
               {"quantity", std::string(41, '1')}, {"leverage", 0}, {"leverage", 1234567}, {"side", "up"},
               {"market", "NOPE"},     {"stopLoss", "abc"},  {"orderType", "stop"}};
    for (const auto& b : bad) {
        nlohmann::json body = {{"market", "BTC"}, {"side", "long"}, {"quantity", "1"}, {"leverage", 1},
                               {"orderType", "market"}};
        // Replaces a valid field or adds a missing one such as stopLoss, leaving a single fault in
        // the form.
        body[b.field] = b.value;
        try {
            readOrderRequest(body);
            // Reached only when the bad value was accepted, since a refusal throws.
            ADD_FAILURE() << b.field << " " << b.value;
        } catch (const http::HttpError& e) {
            EXPECT_EQ(e.status(), 422);
            ASSERT_FALSE(e.issues().empty());
            EXPECT_EQ(e.issues()[0].path, b.field) << b.value;
        }
    }
}

}  // namespace
}  // namespace tavro::execution

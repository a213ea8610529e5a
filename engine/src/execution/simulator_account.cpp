/*
 * Runs a simulated margin account in exact decimals. Cash moves only by realized PnL; margin is
 * never taken out of it but worked out on demand by figuresOf, from the positions and resting
 * orders. Every execution goes through applyFill, whether it comes from a caller, from a crossed
 * limit in settle or from closePart, and leaves a record in newFills. Sums, differences and
 * products that do not fit throw std::overflow_error instead of wrapping.
 */
#include "execution/simulator_account.h"

#include <algorithm>
#include <stdexcept>

#include "decimal/decimal_arithmetic.h"

namespace tavro::execution {

using decimal::add;
using decimal::compare;
using decimal::multiply;
using decimal::subtract;

namespace {

Decimal zero() { return Decimal(0, kAmountScale); }

Decimal sum(const Decimal& a, const Decimal& b) {
    if (auto r = add(a, b)) return *r;
    throw std::overflow_error("simulator amount out of range");
}
Decimal diff(const Decimal& a, const Decimal& b) {
    if (auto r = subtract(a, b)) return *r;
    throw std::overflow_error("simulator amount out of range");
}
Decimal times(const Decimal& a, const Decimal& b, int scale) {
    if (auto r = multiply(a, b, scale)) return *r;
    throw std::overflow_error("simulator amount out of range");
}

// (price − entry) × quantity, signed by the position's side.
Decimal pnlOf(const Position& p, const Decimal& quantity, const Decimal& price) {
    // A short of 2 entered at 100 and priced at 90 gains (100 − 90) × 2 = 20; a long with the same
    // figures loses 20.
    const auto move = p.side == Side::long_ ? diff(price, p.entryPrice) : diff(p.entryPrice, price);
    return times(move, quantity, kAmountScale);
}

// Rounds down for times before 1970 too: −1 ms gives day −1, where plain integer division would
// give 0 and merge two days.
std::int64_t utcDay(std::int64_t ms) { return ms >= 0 ? ms / 86'400'000 : (ms - 86'399'999) / 86'400'000; }

}  // namespace

const Decimal& startingCash() {
    // The first argument counts units of 10^-8, so 10 000 is written as 10 000 × 10^8.
    static const Decimal cash(10'000LL * 100'000'000LL, kAmountScale);
    return cash;
}

// 0.5 at 20 000 with leverage 5 locks 10 000 ÷ 5 = 2 000. A leverage below 1 is treated as 1,
// which also rules out a division by zero.
Decimal marginOf(const Decimal& quantity, const Decimal& price, int leverage) {
    const auto notional = times(quantity, price, kAmountScale);
    return *decimal::divide(notional, Decimal(std::max(leverage, 1), 0), kAmountScale);
}

// Equity is cash plus unrealized PnL, and available is equity minus the locked margin, so
// available can fall below zero. A market without a price is valued at its entry, which makes its
// PnL zero.
AccountFigures figuresOf(const SimAccount& a, const PriceOf& price) {
    AccountFigures f{a.cash, a.cash, zero(), {}};
    Decimal locked = zero();
    for (const auto& p : a.positions) {
        const auto mark = price(p.market).value_or(p.entryPrice);
        PositionFigures pf{pnlOf(p, p.quantity, mark), std::nullopt};
        // Isolated margin without fees: the position is gone once its margin is lost.
        if (!(p.side == Side::long_ && p.leverage <= 1)) {
            // At leverage 5 an entry of 100 has a share of 20: a long is liquidated at 80, a short
            // at 120. A long at leverage 1 would have to reach zero, so it gets no liquidation
            // price.
            const int scale = std::min(18, p.entryPrice.scale());
            const auto share = *decimal::divide(p.entryPrice, Decimal(p.leverage, 0), scale);
            pf.liquidationPrice = p.side == Side::long_ ? diff(p.entryPrice, share) : sum(p.entryPrice, share);
        }
        f.unrealizedPnl = sum(f.unrealizedPnl, pf.unrealizedPnl);
        locked = sum(locked, marginOf(p.quantity, p.entryPrice, p.leverage));
        // Pushed in the account's order because settle looks up the liquidation price by position
        // index.
        f.positions.push_back(pf);
    }
    // Resting orders lock margin at their own limit price, before they fill.
    for (const auto& o : a.orders) locked = sum(locked, marginOf(o.quantity, o.price, o.leverage));
    f.equity = sum(a.cash, f.unrealizedPnl);
    f.available = diff(f.equity, locked);
    return f;
}

// Opens a position, adds to it, or reduces it, depending on what the account holds in that market.
// Margin and limits are not checked here, so that has to happen before the call.
void applyFill(SimAccount& a, const std::string& market, Side side, const Decimal& quantity,
               const Decimal& price, int leverage, const std::optional<Decimal>& stopLoss,
               const std::optional<Decimal>& takeProfit, const std::string& orderId,
               const std::string& kind, std::int64_t nowMs) {
    Fill fill{orderId, market, side, quantity, price, zero(), kind, nowMs};
    auto it = std::find_if(a.positions.begin(), a.positions.end(), [&](const Position& p) { return p.market == market; });
    if (it == a.positions.end()) {
        a.positions.push_back({market, side, quantity, price, leverage, stopLoss, takeProfit});
    } else if (it->side == side) {
        // Adding: the entry becomes the quantity-weighted mean, two digits finer than either price.
        const int scale = std::min(18, std::max(it->entryPrice.scale(), price.scale()) + 2);
        const auto total = sum(it->quantity, quantity);
        // Enough digits for both products to be exact up to the cap of 18, so rounding is left to
        // the division. 1 at 100 plus 3 at 200 gives 700 ÷ 4 = 175.
        const int exact = std::min(18, std::max(it->quantity.scale() + it->entryPrice.scale(),
                                                quantity.scale() + price.scale()));
        const auto value = sum(times(it->quantity, it->entryPrice, exact), times(quantity, price, exact));
        it->entryPrice = *decimal::divide(value, total, scale);
        it->quantity = total;
        // The new leverage applies to the whole merged position, while a fill without a stop or
        // objective keeps the existing one.
        it->leverage = leverage;
        if (stopLoss) it->stopLoss = stopLoss;
        if (takeProfit) it->takeProfit = takeProfit;
    } else {
        // A short of 3 against a long of 2 closes the 2, then opens a short of 1 at the fill
        // price. A short of 1 leaves a long of 1 with its entry, leverage and stops unchanged.
        const bool whole = compare(quantity, it->quantity) >= 0;
        const auto closed = whole ? it->quantity : quantity;
        fill.realizedPnl = pnlOf(*it, closed, price);
        a.cash = sum(a.cash, fill.realizedPnl);
        if (!whole) {
            it->quantity = diff(it->quantity, quantity);
        } else {
            // Computed before the erase, which invalidates `it`.
            const auto rest = diff(quantity, it->quantity);
            a.positions.erase(it);
            if (!decimal::isZero(rest))
                a.positions.push_back({market, side, rest, price, leverage, stopLoss, takeProfit});
        }
    }
    // An order that turns the position over leaves one fill with its full quantity, though
    // realizedPnl covers just the closed part.
    a.newFills.push_back(fill);
}

bool closePart(SimAccount& a, const std::string& market, int percent, const Decimal& price,
               const std::string& orderId, const std::string& kind, std::int64_t nowMs) {
    auto it = std::find_if(a.positions.begin(), a.positions.end(), [&](const Position& p) { return p.market == market; });
    if (it == a.positions.end()) return false;
    percent = std::clamp(percent, 1, 100);
    auto quantity = it->quantity;
    if (percent < 100) {
        // Decimal(percent, 2) reads 25 as 0.25. On a very small position the result can round to
        // zero; then nothing is filled and the answer is false.
        quantity = times(it->quantity, Decimal(percent, 2), it->quantity.scale());
        if (decimal::isZero(quantity)) return false;
    }
    const Side other = it->side == Side::long_ ? Side::short_ : Side::long_;
    applyFill(a, market, other, quantity, price, it->leverage, std::nullopt, std::nullopt, orderId, kind, nowMs);
    return true;
}

// The order of steps matters: limits fill first, so a position they open is tested for an exit in
// the same pass, and the day's equity is taken last, after both.
void settle(SimAccount& a, const PriceOf& price, std::int64_t nowMs) {
    for (std::size_t i = 0; i < a.orders.size();) {
        // A copy, since the order is erased before its fields are used. After an erase the index
        // stays put, because the next order has moved into it.
        const auto o = a.orders[i];
        const auto mid = price(o.market);
        const bool crossed = mid && (o.side == Side::long_ ? compare(*mid, o.price) <= 0 : compare(*mid, o.price) >= 0);
        if (!crossed) {
            ++i;
            continue;
        }
        a.orders.erase(a.orders.begin() + static_cast<std::ptrdiff_t>(i));
        applyFill(a, o.market, o.side, o.quantity, o.price, o.leverage, o.stopLoss, o.takeProfit, o.orderId, "limit", nowMs);
    }
    // Taken after the fills, so its indexes match a.positions until the exits below are carried
    // out.
    const auto figures = figuresOf(a, price);
    struct Exit {
        std::string market, kind;
        Decimal price;
    };
    // Exits are collected first and executed afterwards, because closePart erases from the
    // positions being walked.
    std::vector<Exit> exits;
    for (std::size_t i = 0; i < a.positions.size(); ++i) {
        const auto& p = a.positions[i];
        const auto mid = price(p.market);
        if (!mid) continue;
        const bool isLong = p.side == Side::long_;
        const auto& liq = figures.positions[i].liquidationPrice;
        // One exit per position, liquidation before stop before objective: a mid that has passed
        // both the liquidation price and the stop is recorded as a liquidation.
        if (liq && (isLong ? compare(*mid, *liq) <= 0 : compare(*mid, *liq) >= 0))
            exits.push_back({p.market, "liquidation", *mid});
        else if (p.stopLoss && (isLong ? compare(*mid, *p.stopLoss) <= 0 : compare(*mid, *p.stopLoss) >= 0))
            exits.push_back({p.market, "stop_loss", *mid});
        else if (p.takeProfit && (isLong ? compare(*mid, *p.takeProfit) >= 0 : compare(*mid, *p.takeProfit) <= 0))
            exits.push_back({p.market, "take_profit", *mid});
    }
    for (const auto& e : exits) closePart(a, e.market, 100, e.price, "", e.kind, nowMs);
    const auto day = utcDay(nowMs);
    if (a.dayStartDay != day) {
        a.dayStartDay = day;
        a.dayStartEquity = figuresOf(a, price).equity;
    }
}

}  // namespace tavro::execution

#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "execution/execution_types.h"

namespace tavro::execution {

// The simulator's fictitious account, one-way: at most one position per market, an order on the
// other side reduces it, closes it or turns it over. Every amount is an exact decimal.
struct Position {
    std::string market;
    Side side = Side::long_;
    Decimal quantity;
    Decimal entryPrice;
    int leverage = 1;
    std::optional<Decimal> stopLoss, takeProfit;
};

struct RestingOrder {
    std::string orderId, market;
    Side side = Side::long_;
    Decimal quantity, price;
    int leverage = 1;
    std::optional<Decimal> stopLoss, takeProfit;
    std::int64_t placedMs = 0;
};

// One execution: `kind` says what made it (order, limit, close, stop_loss, take_profit,
// liquidation, kill_switch). `realizedPnl` is what it added to the cash.
struct Fill {
    std::string orderId, market;
    Side side = Side::long_;
    Decimal quantity, price, realizedPnl;
    std::string kind;
    std::int64_t atMs = 0;
};

struct SimAccount {
    std::string key;  // "" the simulator's own account; "run:<id>" a live run's
    Decimal cash;
    std::vector<Position> positions;
    std::vector<RestingOrder> orders;
    std::optional<Decimal> dayStartEquity;
    std::int64_t dayStartDay = -1;  // UTC day number of dayStartEquity
    std::vector<Fill> newFills;     // made since the account was read, for the store to append
};

inline constexpr int kAmountScale = 8;  // cash and PnL are kept to 10^-8 of the currency
const Decimal& startingCash();          // 10 000 USDT

using PriceOf = std::function<std::optional<Decimal>(const std::string& market)>;

struct PositionFigures {
    Decimal unrealizedPnl;
    std::optional<Decimal> liquidationPrice;
};
struct AccountFigures {
    Decimal equity, available, unrealizedPnl;
    std::vector<PositionFigures> positions;  // same order as the account's
};

AccountFigures figuresOf(const SimAccount& a, const PriceOf& price);
// The margin an order would lock: quantity × price ÷ leverage.
Decimal marginOf(const Decimal& quantity, const Decimal& price, int leverage);

// Executes `quantity` at `price` against the account's position in that market.
void applyFill(SimAccount& a, const std::string& market, Side side, const Decimal& quantity,
               const Decimal& price, int leverage, const std::optional<Decimal>& stopLoss,
               const std::optional<Decimal>& takeProfit, const std::string& orderId,
               const std::string& kind, std::int64_t nowMs);

// Brings the account to `nowMs`: resting limits the mid has crossed fill at their price; stops,
// objectives and liquidations close their positions at the mid; the UTC day's starting equity
// is taken at the first look of each day.
void settle(SimAccount& a, const PriceOf& price, std::int64_t nowMs);

// Closes `percent` of the market's position at `price` (the quantity rounded to the position's
// own precision, all of it at 100). False when there is no position.
bool closePart(SimAccount& a, const std::string& market, int percent, const Decimal& price,
               const std::string& orderId, const std::string& kind, std::int64_t nowMs);

}  // namespace tavro::execution

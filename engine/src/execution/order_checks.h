#pragma once
#include <optional>
#include <string>
#include <vector>

#include "execution/execution_types.h"

namespace tavro::execution {

// What the checks need to know about the account and the engine at the moment of an order.
struct CheckState {
    bool killSwitchActive = false;
    bool toolsMatch = true;
    std::vector<std::string> pendingMarkets;
    Decimal referencePrice;  // the expected entry: the mid for a market order, see entryPrice()
    int openMarkets = 0;     // markets with a position or a resting order
    bool marketAlreadyOpen = false;
    int ordersLastMinute = 0;
    std::optional<Decimal> dailyLoss;  // positive for a loss, since the start of the UTC day
};

// The price an order is expected to enter at: the mid for a market order; for a limit, the
// better of the limit and the mid (a marketable limit fills at the mid).
Decimal entryPrice(const OrderRequest& order, const Decimal& mid);

// Every safeguard in its fixed order (stop, tools, pending market, allowed market, leverage, stop
// loss, notional, open markets, rate, daily loss); empty when the order may go.
std::vector<Refusal> checkOrder(const Limits& limits, const OrderRequest& order, const CheckState& state);

}  // namespace tavro::execution

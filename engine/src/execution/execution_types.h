#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decimal/decimal.h"

namespace tavro::execution {

using decimal::Decimal;

enum class Side { long_, short_ };
enum class OrderType { market, limit };

std::string sideWord(Side s);
std::string orderTypeWord(OrderType t);
std::optional<Side> readSide(const std::string& word);
std::optional<OrderType> readOrderType(const std::string& word);

// An order as the execution layer takes it, already read and validated field by field.
struct OrderRequest {
    std::string connector = "simulator";
    std::string market;
    Side side = Side::long_;
    Decimal quantity;
    int leverage = 1;
    OrderType orderType = OrderType::market;
    std::optional<Decimal> limitPrice;
    std::optional<Decimal> stopLoss;
    std::optional<Decimal> takeProfit;
};

struct Refusal {
    std::string code;
    std::string message;
};

enum class OrderStatus { confirmed, refused, not_placed, unknown };
std::string statusWord(OrderStatus s);
// A decimal as the engine's French messages write it: a comma before the fraction ("70973,5").
std::string frenchDecimal(const Decimal& d);

struct OrderResult {
    OrderStatus status = OrderStatus::not_placed;
    std::optional<std::string> orderId;
    std::string message;
    std::vector<Refusal> refusals;
};

// The safeguards checked before every new order (never before a close or the stop).
struct Limits {
    Decimal maxDailyLoss;
    int maxOpenPositions = 0;
    int maxLeverage = 0;
    Decimal maxOrderNotional;
    int maxOrdersPerMinute = 0;
    bool requireStopLoss = true;
    std::vector<std::string> allowedMarkets;
};

}  // namespace tavro::execution

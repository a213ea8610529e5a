/*
 * Turns the execution enums into words and back. The store saves sides as these words, so changing
 * one means changing both directions and the rows already stored.
 */
#include "execution/execution_types.h"

namespace tavro::execution {

std::string sideWord(Side s) { return s == Side::long_ ? "long" : "short"; }
std::string orderTypeWord(OrderType t) { return t == OrderType::market ? "market" : "limit"; }

// Matches exactly, case included: "Long" gives nullopt.
std::optional<Side> readSide(const std::string& w) {
    if (w == "long") return Side::long_;
    if (w == "short") return Side::short_;
    return std::nullopt;
}

std::optional<OrderType> readOrderType(const std::string& w) {
    if (w == "market") return OrderType::market;
    if (w == "limit") return OrderType::limit;
    return std::nullopt;
}

std::string statusWord(OrderStatus s) {
    switch (s) {
        case OrderStatus::confirmed: return "confirmed";
        case OrderStatus::refused: return "refused";
        case OrderStatus::not_placed: return "not_placed";
        case OrderStatus::unknown: return "unknown";
    }
    // Reached only by a value outside the enum, which the switch does not catch.
    return "unknown";
}

// Text without a dot comes back unchanged.
std::string frenchDecimal(const Decimal& d) {
    auto t = d.text();
    if (const auto dot = t.find('.'); dot != std::string::npos) t[dot] = ',';
    return t;
}

}  // namespace tavro::execution

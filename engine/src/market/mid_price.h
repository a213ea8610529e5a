#pragma once
#include <cstdint>
#include <optional>

#include "decimal/decimal.h"
#include "market/market_spec.h"

namespace tavro::market {

// The middle of the simulated order book at an instant: the model's price at the start of the
// minute `nowMs` falls in, in whole ticks. Whatever executes against the simulated market (the
// execution simulator, live copies) reads this one price. None before listing or from delisting.
std::optional<decimal::Decimal> midPrice(const MarketSpec& m, std::int64_t nowMs);

}  // namespace tavro::market

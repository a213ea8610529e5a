/*
 * Gives nullopt outside the listing, else the model's price for the minute, rounded down so that
 * -1 ms is minute -1.
 */
#include "market/mid_price.h"

#include "market/market_directory.h"
#include "market/price_model.h"

namespace tavro::market {

std::optional<decimal::Decimal> midPrice(const MarketSpec& m, std::int64_t nowMs) {
    if (!listedAt(m, nowMs)) return std::nullopt;
    const std::int64_t minute = nowMs >= 0 ? nowMs / 60'000 : (nowMs - 59'999) / 60'000;
    return decimal::Decimal(priceAt(m, minute), m.priceDecimals);
}

}  // namespace tavro::market

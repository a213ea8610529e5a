#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/market_spec.h"

namespace tavro::daily {

// One market as a reading of the simulated exchange sees it at one instant: mark price, the
// reference price of about 24 hours earlier, the change between them and the 24-hour volume,
// each an exact decimal text.
struct Quote {
    std::string coin;
    std::string price;
    std::optional<std::string> prevDayPrice;  // none when the market was not listed 24 h earlier
    std::optional<std::string> change24h;     // a ratio at 6 decimals; none without reference
    std::string volume24hUsd;                 // dollars, 2 decimals
    std::int64_t changeMicros = 0;            // change24h in millionths, when present
    std::int64_t volumeCents = 0;
};

// The market's quote at `readMs` (a minute boundary).
Quote quoteAt(const market::MarketSpec& m, std::int64_t readMs);

// How a change reads: the ratio rounded to 4 decimals half to even; 0 is flat.
enum class Direction { up, down, flat };
Direction direction(std::int64_t changeMicros);

// Counted: a reference price and some volume over 24 hours.
bool counted(const Quote& q);

// Whether a coin is a main market of the exchange (no dex prefix) and its dex otherwise.
std::string_view dexOf(std::string_view coin);

// The quotes of every listed market at `readMs`, main and dex markets alike, in directory order.
// Computed once per reading minute and shared (the last few minutes are kept).
std::shared_ptr<const std::vector<Quote>> snapshotAt(std::int64_t readMs);

// The change from `previous` to `price` in millionths, rounded half away from zero.
std::int64_t changeMicrosOf(std::int64_t price, std::int64_t previous);
// `units` × 10^-scale as an exact text.
std::string decimalText(std::int64_t units, int scale);

// A signed percent of a ratio in millionths, French style with 2 decimals: "+1,23 %", "−0,50 %".
std::string percentText(std::int64_t changeMicros);

}  // namespace tavro::daily

/*
 * Builds the market figures of one reading minute from the price model and its candles. snapshotAt
 * floors the time to a minute, keeps the markets listed then and has quoteAt fill each quote; the
 * resulting list is shared by callers asking for the same minute. Amounts stay integers (price
 * ticks, cents, millionths) and become text only at the end, so no floating-point error enters.
 * direction and percentText must keep the same rounding, or a change shown as zero could carry an
 * arrow.
 */
#include "daily/market_snapshot.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "decimal/decimal.h"
#include "market/candle_series.h"
#include "market/interval.h"
#include "market/market_directory.h"
#include "market/price_model.h"

namespace tavro::daily {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
// Products of prices and volumes overflow 64 bits.
__extension__ typedef __int128 Wide;
constexpr std::int64_t kDayMinutes = 1440;

std::int64_t pow10(int n) {
    std::int64_t v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

// a / b rounded half away from zero, for b > 0.
Wide roundedDivide(Wide a, Wide b) {
    const bool negative = a < 0;
    if (negative) a = -a;
    // Adding half the divisor before truncating gives the rounding, and working on the magnitude
    // makes it symmetric: -5 / 2 becomes (5 + 1) / 2 = 3, then -3.
    const Wide q = (a + b / 2) / b;
    return negative ? -q : q;
}

}  // namespace

Quote quoteAt(const market::MarketSpec& m, std::int64_t readMs) {
    const auto minute = readMs / kMinuteMs;
    Quote q;
    q.coin = std::string(m.coin);
    const auto price = market::priceAt(m, minute);
    q.price = decimal::Decimal(price, m.priceDecimals).text();
    const auto dayAgoMs = readMs - kDayMinutes * kMinuteMs;
    Wide cents = 0;
    for (const auto& c : market::candles(m, *market::parseInterval("1h"), readMs, 24))
        cents += static_cast<Wide>(c.volume) * c.close;
    // volume units × price ticks → cents
    const int shift = m.sizeDecimals + m.priceDecimals - 2;
    // Volume units times price ticks carry sizeDecimals + priceDecimals decimals, and cents keep
    // two. With 5 and 1 the shift is 4, so the sum is divided by 10,000; a negative shift
    // multiplies instead.
    q.volumeCents = static_cast<std::int64_t>(shift >= 0 ? roundedDivide(cents, pow10(shift))
                                                         : cents * pow10(-shift));
    q.volume24hUsd = decimal::Decimal(q.volumeCents, 2).text();
    // Without a listing a day earlier the previous price and the change stay empty, and counted()
    // then leaves the market out.
    if (market::listedAt(m, dayAgoMs)) {
        const auto previous = market::priceAt(m, minute - kDayMinutes);
        q.prevDayPrice = decimal::Decimal(previous, m.priceDecimals).text();
        // roundedDivide needs a positive divisor, so a zero reference gives no change.
        if (previous > 0) {
            q.changeMicros = changeMicrosOf(price, previous);
            q.change24h = decimal::Decimal(q.changeMicros, 6).text();
        }
    }
    return q;
}

std::int64_t changeMicrosOf(std::int64_t price, std::int64_t previous) {
    return static_cast<std::int64_t>(
        roundedDivide(static_cast<Wide>(price - previous) * 1'000'000, previous));
}

std::string decimalText(std::int64_t units, int scale) {
    return decimal::Decimal(units, scale).text();
}

Direction direction(std::int64_t micros) {
    // Round to 4 decimals (hundreds of millionths) half to even.
    const auto negative = micros < 0;
    const auto a = std::llabs(micros);
    auto q = a / 100;
    const auto r = a % 100;
    // A tie goes to the even neighbour: 12,350 gives 124 and 12,450 also gives 124. A change of 50
    // millionths rounds to 0 and reads as flat.
    if (r > 50 || (r == 50 && q % 2 == 1)) ++q;
    if (q == 0) return Direction::flat;
    return negative ? Direction::down : Direction::up;
}

bool counted(const Quote& q) { return q.change24h.has_value() && q.volumeCents > 0; }

// The view returned points into the caller's characters, so it must not outlive them. "abc:XYZ"
// gives "abc"; a coin without a colon gives an empty view.
std::string_view dexOf(std::string_view coin) {
    const auto colon = coin.find(':');
    return colon == coin.npos ? std::string_view{} : coin.substr(0, colon);
}

std::shared_ptr<const std::vector<Quote>> snapshotAt(std::int64_t readMs) {
    static std::mutex mutex;
    static std::map<std::int64_t, std::shared_ptr<const std::vector<Quote>>> kept;
    const auto minute = readMs / kMinuteMs * kMinuteMs;
    // Held while the quotes are computed, so simultaneous callers for a new minute wait for one
    // computation instead of repeating it.
    std::lock_guard lock(mutex);
    if (auto found = kept.find(minute); found != kept.end()) return found->second;
    auto list = std::make_shared<std::vector<Quote>>();
    for (const auto& m : market::allMarkets())
        if (market::listedAt(m, minute)) list->push_back(quoteAt(m, minute));
    // The map is ordered by minute, so this drops the earliest one. Callers still holding that
    // list keep it alive through their shared pointer.
    if (kept.size() >= 8) kept.erase(kept.begin());
    kept.emplace(minute, list);
    return list;
}

std::string percentText(std::int64_t micros) {
    // Percent with 2 decimals = ratio at 4 decimals, rounded half to even like the direction.
    const auto negative = micros < 0;
    const auto a = std::llabs(micros);
    auto q = a / 100;
    const auto r = a % 100;
    if (r > 50 || (r == 50 && q % 2 == 1)) ++q;
    std::string digits =
        std::to_string(q / 100) + "," + (q % 100 < 10 ? "0" : "") + std::to_string(q % 100);
    // The sign follows the rounded value: -40 millionths gives "0,00 %" without a minus, while
    // 12,345 gives "+1,23 %".
    const char* sign = q == 0 ? "" : (negative ? "\u2212" : "+");
    return sign + digits + "\u00a0%";
}

}  // namespace tavro::daily

/*
 * Encodes markets, candles and funding rates as JSON. Small answers are built as a JSON tree,
 * whereas candles, which can run to thousands, are appended directly to one string, column by
 * column. Prices, candle volumes and rates go from integer units and a scale to decimal text
 * without passing through floating point.
 */
#include "market/market_records.h"

#include <charconv>

#include "decimal/decimal.h"
#include "market/funding.h"

namespace tavro::market {

namespace {
constexpr std::int64_t kHourMs = 3'600'000;
}  // namespace

nlohmann::json marketEntry(const MarketSpec& m, double volume24hUsd) {
    return {{"coin", m.coin},     {"name", m.name},         {"category", m.category},
            {"detail", m.detail}, {"deployer", m.deployer}, {"volume24hUsd", volume24hUsd}};
}

namespace {

// Written straight as text: an answer of 5000 candles is 30000 decimal texts, which a JSON tree
// would hold one allocation each. The keys come in the order a JSON object of this library
// writes them (sorted), so the text is the one `json.dump()` would give.
void number(std::string& out, std::int64_t value) {
    // The longest 64-bit value, with its sign, takes 20 characters, so to_chars cannot run out of
    // room and ec needs no test. No terminator is written, hence the append up to end.
    char buf[24];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, end);
}

void decimalText(std::string& out, std::int64_t units, int scale) {
    out += '"';
    decimal::Decimal(units, scale).appendText(out);
    out += '"';
}

// Writes one field of every candle as an array, so all columns have the list's length and order.
// The key is not escaped and must be plain text; an empty list gives [].
template <typename Write>
void column(std::string& out, const char* key, const std::vector<Candle>& list, Write write) {
    out += '"';
    out += key;
    out += "\":[";
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        write(list[i]);
    }
    out += ']';
}

}  // namespace

std::string candlesRecord(const MarketSpec& m, const Interval& interval,
                          const std::vector<Candle>& list) {
    std::string out;
    // Room for a time of 14 characters and five texts of about 16 per candle: 500 candles reserve
    // 47,064 bytes. Longer values only cost a reallocation.
    out.reserve(64 + list.size() * (14 + 5 * 16));
    const auto price = [&](std::int64_t ticks) { decimalText(out, ticks, m.priceDecimals); };
    out += "{\"candles\":{";
    column(out, "c", list, [&](const Candle& k) { price(k.close); });
    out += ',';
    column(out, "h", list, [&](const Candle& k) { price(k.high); });
    out += ',';
    column(out, "l", list, [&](const Candle& k) { price(k.low); });
    out += ',';
    column(out, "o", list, [&](const Candle& k) { price(k.open); });
    out += ',';
    column(out, "t", list, [&](const Candle& k) { number(out, k.t); });
    out += ',';
    column(out, "v", list, [&](const Candle& k) { decimalText(out, k.volume, m.sizeDecimals); });
    out += "},\"coin\":";
    out += nlohmann::json(m.coin).dump();
    out += ",\"interval\":";
    out += nlohmann::json(interval.name).dump();
    out += ",\"intervalMs\":";
    number(out, interval.ms);
    out += '}';
    return out;
}

nlohmann::json fundingRecord(const MarketSpec& m, std::int64_t lastHourMs, int limit) {
    // Both start as empty arrays, so they are written as [] rather than null when no hour
    // qualifies.
    auto t = nlohmann::json::array(), rate = t;
    // The last hour counts towards the limit: 24 hours start 23 hours before it.
    const auto first = lastHourMs - (limit - 1) * kHourMs;
    const auto units = fundingUnits(m, first, lastHourMs + kHourMs);
    for (std::int64_t hour = first; hour <= lastHourMs; hour += kHourMs) {
        // Hours outside the listing are left out of both columns, which keeps them paired but may
        // return fewer than limit entries.
        if (hour < m.listedMs || (m.delistedMs && hour >= *m.delistedMs)) continue;
        t.push_back(hour);
        // The index comes from the hour, not from the entries written, because skipped hours still
        // have their place in units.
        rate.push_back(decimal::Decimal(units[static_cast<std::size_t>((hour - first) / kHourMs)],
                                        kFundingScale)
                           .text());
    }
    return {{"coin", m.coin}, {"funding", {{"t", t}, {"rate", rate}}}};
}

}  // namespace tavro::market

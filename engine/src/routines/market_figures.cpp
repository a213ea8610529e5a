/*
 * Computes the figures behind reports and alerts from candles and funding. The functions keep no
 * state between calls: each takes the market and a time, rounds that time to a candle boundary
 * where it needs to, and reads the candles it wants. Prices stay in integer ticks until a ratio or
 * a text is needed. Absent data comes back as an empty optional rather than as zero, and
 * previousSession must run first to give sessionRange its span.
 */
#include "routines/market_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "decimal/decimal.h"
#include "market/candle_series.h"
#include "market/funding.h"
#include "market/interval.h"
#include "routines/routine_catalog.h"
#include "routines/routine_schedule.h"

namespace tavro::routines {
namespace {

// The names are parsed once, on first use, and each is dereferenced unchecked, so they must be
// names parseInterval accepts. Any name other than the three tested gives the day interval.
const market::Interval& interval(std::string_view name) {
    static const auto m1 = *market::parseInterval("1m");
    static const auto m5 = *market::parseInterval("5m");
    static const auto h1 = *market::parseInterval("1h");
    static const auto d1 = *market::parseInterval("1d");
    if (name == "1m") return m1;
    if (name == "5m") return m5;
    if (name == "1h") return h1;
    return d1;
}

// Rounds down for negative times as well, where plain % would round toward zero: floorTo(-1,
// 60000) is -60000. utcWeekStart needs this for times before its first Monday.
std::int64_t floorTo(std::int64_t t, std::int64_t step) { return t - ((t % step) + step) % step; }

std::optional<market::Candle> candleAt(const market::MarketSpec& m, std::string_view iv,
                                       std::int64_t openMs, std::int64_t nowMs) {
    const auto got = market::candles(m, interval(iv), std::min(nowMs, openMs + interval(iv).ms), 1);
    // With a gap in the data the last candle can be an older one, so its open time must match
    // exactly before it is used.
    if (got.empty() || got.back().t != openMs) return std::nullopt;
    return got.back();
}

}  // namespace

std::int64_t utcDayStart(std::int64_t atMs) { return floorTo(atMs, kDayMs); }
// For example, at time 0 the shifted value is -4 days, which rounds down to -7; adding 4 back
// gives -3 days, the Monday before the epoch.
std::int64_t utcWeekStart(std::int64_t atMs) {
    // The epoch was a Thursday: weeks counted from Monday 1970-01-05 (4 days later).
    return floorTo(atMs - 4 * kDayMs, 7 * kDayMs) + 4 * kDayMs;
}

std::optional<std::int64_t> closeBefore(const market::MarketSpec& m, std::int64_t atMs) {
    const auto minute = market::candles(m, interval("1m"), floorTo(atMs, kMinuteMs), 1);
    if (!minute.empty()) return minute.back().close;
    // Inside an outage: the last close of the hour candles, made of the minutes before it.
    const auto hour = market::candles(m, interval("1h"), floorTo(atMs, kMinuteMs), 1);
    if (!hour.empty()) return hour.back().close;
    return std::nullopt;
}

Variation variation(const market::MarketSpec& m, std::int64_t nowMs) {
    Variation v;
    v.price = closeBefore(m, nowMs);
    v.ago1h = closeBefore(m, nowMs - kHourMs);
    v.ago7d = closeBefore(m, nowMs - 7 * kDayMs);
    // At 12:30 this asks for the last hour candle before 13:00 of the previous day, the one
    // running from 12:00 to 13:00.
    const auto hour = market::candles(m, interval("1h"), floorTo(nowMs, kHourMs) - 23 * kHourMs, 1);
    if (!hour.empty()) v.prevDay = hour.back().close;
    return v;
}

Levels levels(const market::MarketSpec& m, std::int64_t nowMs, std::optional<std::int64_t> price) {
    Levels l;
    const auto day = utcDayStart(nowMs);
    const auto week = utcWeekStart(nowMs);
    if (const auto prev = candleAt(m, "1d", day - kDayMs, nowMs)) {
        l.previousDayHigh = prev->high;
        l.previousDayLow = prev->low;
    }
    for (const auto& c : market::candles(m, interval("1d"), week, 7)) {
        // Seven candles can reach back past the previous week if some of its days are absent;
        // those older days must not widen its range.
        if (c.t < week - 7 * kDayMs) continue;
        l.previousWeekHigh = std::max(l.previousWeekHigh.value_or(c.high), c.high);
        l.previousWeekLow = std::min(l.previousWeekLow.value_or(c.low), c.low);
    }
    if (const auto today = candleAt(m, "1d", day, nowMs)) l.dayOpen = today->open;
    // The first candle at or after Monday gives the open, so if Monday has no candle a later day
    // of the week stands in for it.
    for (const auto& c : market::candles(m, interval("1d"), nowMs, 7))
        if (c.t >= week) {
            l.weekOpen = c.open;
            break;
        }
    if (price) {
        const auto hours = market::candles(m, interval("1h"), floorTo(nowMs, kHourMs), 168);
        // Two neighbours are needed on each side. Writing i + 2 < size, not i < size - 2, avoids
        // unsigned wraparound when there are fewer than two candles.
        for (std::size_t i = 2; i + 2 < hours.size(); ++i) {
            bool high = true, low = true;
            for (std::size_t j = i - 2; j <= i + 2; ++j) {
                if (j == i) continue;
                // The comparison is strict, so two equal highs within two candles of each other
                // cancel out and neither is a swing.
                high = high && hours[i].high > hours[j].high;
                low = low && hours[i].low < hours[j].low;
            }
            // Keeps the lowest swing high above the price: with a price of 100 and swings at 105
            // and 103, the result is 103.
            if (high && hours[i].high > *price && (!l.swingHigh || hours[i].high < *l.swingHigh))
                l.swingHigh = hours[i].high;
            if (low && hours[i].low < *price && (!l.swingLow || hours[i].low > *l.swingLow))
                l.swingLow = hours[i].low;
        }
    }
    return l;
}

Volatility volatility(const market::MarketSpec& m, std::int64_t nowMs,
                      std::optional<std::int64_t> price) {
    Volatility v;
    const auto day = utcDayStart(nowMs);
    // Fourteen true ranges need fifteen days, as each one uses the close of the day before. With
    // fewer days the average stays empty.
    const auto days = market::candles(m, interval("1d"), day, 15);
    if (days.size() == 15 && price && *price > 0) {
        double sum = 0;
        for (std::size_t i = 1; i < days.size(); ++i) {
            const double prevClose = static_cast<double>(days[i - 1].close);
            // True range counts a gap from the previous close: a high of 110 and a low of 105
            // after a close of 100 give 10, not 5.
            sum += std::max({static_cast<double>(days[i].high - days[i].low),
                             std::abs(static_cast<double>(days[i].high) - prevClose),
                             std::abs(static_cast<double>(days[i].low) - prevClose)});
        }
        v.averageRangePct = sum / 14 / static_cast<double>(*price) * 100;
    }
    if (const auto today = candleAt(m, "1d", day, nowMs); today && today->open > 0) {
        v.todayRangePct =
            static_cast<double>(today->high - today->low) / static_cast<double>(today->open) * 100;
        if (v.averageRangePct && *v.averageRangePct > 0)
            v.todayVsAveragePct = *v.todayRangePct / *v.averageRangePct * 100;
    }
    return v;
}

// Takes the latest opening among the sessions that match; an empty name matches all of them. If
// none is found the result keeps its empty session, which sessionRange turns into no range.
SessionSpan previousSession(std::int64_t nowMs, const std::string& session) {
    SessionSpan best;
    for (const auto& s : sessionPlaces()) {
        if (!session.empty() && s.id != session) continue;
        const auto opens = sessionOpenings(s, nowMs - 8 * kDayMs, nowMs);
        if (opens.empty()) continue;
        const auto start = opens.back();
        if (start <= best.startMs) continue;
        best.session = std::string(s.id);
        best.startMs = start;
        best.endMs = start + static_cast<std::int64_t>(s.closesMinute - s.opensMinute) * kMinuteMs;
        best.complete = nowMs >= best.endMs;
        // For a session still running the span stops at now, so its range covers only the part
        // already traded.
        best.untilMs = std::min(nowMs, best.endMs);
    }
    return best;
}

std::optional<SessionRange> sessionRange(const market::MarketSpec& m, const SessionSpan& span) {
    if (span.session.empty() || span.untilMs <= span.startMs) return std::nullopt;
    // Rounds up so that a last partial candle counts: a span of 12 minutes asks for 3 candles of 5
    // minutes.
    const int count = static_cast<int>((span.untilMs - span.startMs + 5 * kMinuteMs - 1) / (5 * kMinuteMs));
    std::optional<SessionRange> r;
    for (const auto& c : market::candles(m, interval("5m"), span.untilMs, count)) {
        // With gaps the requested count can reach back before the opening, so earlier candles are
        // dropped.
        if (c.t < span.startMs) continue;
        if (!r) r = SessionRange{c.high, c.low, c.close, std::nullopt};
        r->high = std::max(r->high, c.high);
        r->low = std::min(r->low, c.low);
        r->close = c.close;
    }
    // A flat range has no position to give and would divide by zero. With a low of 100, a high of
    // 110 and a close of 107 the result is 70.
    if (r && r->high > r->low)
        r->closeInRangePct =
            static_cast<double>(r->close - r->low) / static_cast<double>(r->high - r->low) * 100;
    return r;
}

std::int64_t fundingUnitsNow(const market::MarketSpec& m, std::int64_t nowMs) {
    const auto hour = floorTo(nowMs, kHourMs);
    return market::fundingUnits(m, hour, hour + kHourMs).at(0);
}

double volume24hUsd(const market::MarketSpec& m, std::int64_t nowMs) {
    double usd = 0;
    for (const auto& c : market::candles(m, interval("1h"), nowMs, 24))
        usd += static_cast<double>(c.volume) * static_cast<double>(c.close);
    // Volume and close are both scaled integers, so their product carries both scales: with 2 size
    // decimals and 1 price decimal, 500 × 1000 / 10^3 is 500 dollars.
    return usd / std::pow(10.0, m.sizeDecimals + m.priceDecimals);
}

std::string priceText(const market::MarketSpec& m, std::int64_t ticks) {
    return decimal::Decimal(ticks, m.priceDecimals).text();
}

// Rounding can leave a bare minus sign: -0.001 with 2 digits prints as "-0.00", which the check
// below turns into "0.00".
std::string pctText(double pct, int digits) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*f", digits, pct);
    std::string s = buf;
    // No negative zero: "-0.00" is "0.00".
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// from must not be zero. From 200 to 205 gives 2.5.
double changePct(std::int64_t from, std::int64_t to) {
    return (static_cast<double>(to) / static_cast<double>(from) - 1) * 100;
}

}  // namespace tavro::routines

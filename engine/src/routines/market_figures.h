#pragma once
// The figures of a report and of the alert watch, computed by the code from the simulated
// market's candles and funding. Prices are in ticks; nothing here is written by the AI.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "market/market_spec.h"

namespace tavro::routines {

inline constexpr std::int64_t kMinuteMs = 60'000;
inline constexpr std::int64_t kHourMs = 3'600'000;
inline constexpr std::int64_t kDayMs = 86'400'000;

std::int64_t utcDayStart(std::int64_t atMs);
// Monday 00:00 UTC of the week holding `atMs`.
std::int64_t utcWeekStart(std::int64_t atMs);

// The close of the last 1-minute candle opening before the minute holding `atMs`; inside an
// outage, the last close before it; none before listing.
std::optional<std::int64_t> closeBefore(const market::MarketSpec& m, std::int64_t atMs);

struct Variation {
    std::optional<std::int64_t> price, ago1h, ago7d, prevDay;
};
// Price now; closes of the minute candles 1 h and 7 d back; the reference price of about 24 h
// back: the close of the hour candle that ended 23 h before the current hour began.
Variation variation(const market::MarketSpec& m, std::int64_t nowMs);

struct Levels {
    std::optional<std::int64_t> previousDayHigh, previousDayLow, previousWeekHigh, previousWeekLow,
        dayOpen, weekOpen, swingHigh, swingLow;
};
// UTC days, weeks from Monday 00:00 UTC; swings from the last 168 hour candles (a high above the
// two candles on each side; the nearest above the price and the nearest below).
Levels levels(const market::MarketSpec& m, std::int64_t nowMs, std::optional<std::int64_t> price);

struct Volatility {
    std::optional<double> averageRangePct, todayRangePct, todayVsAveragePct;
};
// ATR(14) of the completed UTC days in % of the price; today's range in % of today's open.
Volatility volatility(const market::MarketSpec& m, std::int64_t nowMs,
                      std::optional<std::int64_t> price);

struct SessionSpan {
    std::string session;
    std::int64_t startMs = 0, endMs = 0, untilMs = 0;
    bool complete = false;
};
// The last session (of the one named, or of any) that opened before `nowMs`.
SessionSpan previousSession(std::int64_t nowMs, const std::string& session);

struct SessionRange {
    std::int64_t high = 0, low = 0, close = 0;
    std::optional<double> closeInRangePct;
};
std::optional<SessionRange> sessionRange(const market::MarketSpec& m, const SessionSpan& span);

// Funding in units of 10^-8 per hour at the current hour.
std::int64_t fundingUnitsNow(const market::MarketSpec& m, std::int64_t nowMs);
// Volume of the last 24 hour candles in dollars.
double volume24hUsd(const market::MarketSpec& m, std::int64_t nowMs);

// A price in ticks as its decimal text.
std::string priceText(const market::MarketSpec& m, std::int64_t ticks);
// A percentage as a decimal text with `digits` decimals ("-1.25").
std::string pctText(double pct, int digits = 2);
// (to / from − 1) × 100.
double changePct(std::int64_t from, std::int64_t to);

}  // namespace tavro::routines

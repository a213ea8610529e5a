#pragma once
// The long-run measures of one account, by code, from its daily PnL: positive 30-day blocks counted
// backwards from the read, drawdowns of its time-weighted return, time under a peak, the share of
// its best block, and how straight its PnL curve rises.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "traders/trader_indicators.h"

namespace tavro::traders::longrun {

inline constexpr int kMonthDays = 30;
inline constexpr int kRecentMonths = 3;

// One account's published days, oldest first, the last one ending at the read.
struct DailyHistory {
    std::int64_t firstDayMs = 0;
    std::vector<double> pnl;
    // The money behind the PnL before each day; empty when the platform does not publish it, and
    // then no drawdown is computed and a flat block is one within 1 $.
    std::vector<double> capital;
};

struct LongRunMeasures {
    std::int64_t asOf = 0;
    std::optional<std::int64_t> since;
    Figure historyDays, pnlUsd;
    int monthsCounted = 0;
    std::optional<int> monthsPositive;
    int monthsFlat = 0;
    int earlierMonthsCounted = 0;
    std::optional<int> earlierMonthsPositive;
    int recentMonthsCounted = 0;
    std::optional<int> recentMonthsPositive;
    Figure recentPnlUsd, bestMonthShare, maxDrawdownPct, currentDrawdownPct, longestUnderwaterDays,
        linearity;
    std::optional<std::string> base;  // perp or whole
    std::vector<std::pair<std::int64_t, double>> curve;  // [instant, cumulative PnL]
};

// `weeklyAfterDays`: beyond that many days the curve keeps one point a week.
LongRunMeasures measureLongRun(const DailyHistory& h, std::int64_t asOfMs,
                               std::optional<std::string> base, int weeklyAfterDays);

// Monthly regularity: positive blocks over counted ones, null without any.
Figure regularity(const std::optional<int>& positive, int counted);

nlohmann::json measuresJson(const LongRunMeasures& m);
// `withCurve` adds the curve and the notes of a LongRunCurve.
nlohmann::json curveJson(const LongRunMeasures& m, const std::vector<std::string>& notes);
LongRunMeasures measuresFrom(const nlohmann::json& j);

}  // namespace tavro::traders::longrun

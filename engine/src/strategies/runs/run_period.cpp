/*
 * Turns a market's listing and delisting into the lengths offered, and a chosen length into a
 * period of whole candles. Both count back from `historyEndMs`, so a delisted market is measured
 * from its delisting.
 */
#include "strategies/runs/run_period.h"

#include <algorithm>
#include <cmath>

#include "market/market_directory.h"
#include "strategies/library/strategy_records.h"

namespace tavro::rules::runs {

std::int64_t historyEndMs(const market::MarketSpec& m, std::int64_t nowMs) {
    return m.delistedMs ? std::min(nowMs, *m.delistedMs) : nowMs;
}

std::vector<double> offeredYears(const nlohmann::json& rules, std::int64_t nowMs) {
    const auto* m = rules.is_object() && rules.contains("market") && rules["market"].is_string()
                        ? market::findMarket(rules["market"].get<std::string>())
                        : nullptr;
    if (!m) return kBacktestYears;
    const auto end = historyEndMs(*m, nowMs);
    std::vector<double> out;
    for (double y : kBacktestYears)
        if (end - static_cast<std::int64_t>(std::llround(y * kYearMs)) >= m->listedMs)
            out.push_back(y);
    // A market younger than the shortest length still offers it: its first candles are then
    // missing.
    if (out.empty()) out.push_back(kBacktestYears.front());
    return out;
}

// `offered` must not be empty; `offeredYears` sees to it with its fallback.
double defaultYears(const std::vector<double>& offered) {
    if (std::find(offered.begin(), offered.end(), kDefaultBacktestYears) != offered.end())
        return kDefaultBacktestYears;
    return offered.back();
}

Period runPeriod(const market::MarketSpec& m, std::int64_t intervalMs, double years,
                 double verificationPct, std::int64_t nowMs) {
    auto floorTo = [intervalMs](std::int64_t t) { return t / intervalMs * intervalMs; };
    Period p;
    // The candle still open at the end is left out: at 10:20, a period of hourly candles ends at
    // 10:00.
    p.endMs = floorTo(historyEndMs(m, nowMs));
    // Floored again, as a year of 365.25 days is no whole number of daily candles: the start then
    // falls 366 days before the end.
    p.startMs = floorTo(p.endMs - static_cast<std::int64_t>(std::llround(years * kYearMs)));
    if (verificationPct > 0) {
        const auto length = static_cast<double>(p.endMs - p.startMs);
        // 30 % of those 366 days is 109.8 days, floored to a start 110 days before the end.
        p.verificationFromMs = floorTo(
            p.endMs - static_cast<std::int64_t>(std::llround(length * verificationPct / 100)));
    }
    return p;
}

}  // namespace tavro::rules::runs

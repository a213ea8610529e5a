/*
 * Reduces a trader's indicators to a dated snapshot, converts it to and from JSON, and compares
 * two snapshots to raise alerts as French sentence fragments. An unknown figure stays empty rather
 * than becoming zero, so each rule decides for itself what a missing value means. Drawdown,
 * average leverage and nearest liquidation can raise alerts; the other two figures are only
 * carried along.
 */
#include "traders/follow_alerts.h"

#include "traders/french_number.h"
#include "traders/trader_records.h"

namespace tavro::traders {
namespace {

// A missing key and an explicit null both give an empty figure; a value of another type, such as a
// string, throws.
Figure number(const nlohmann::json& j, const char* key) {
    const auto f = j.find(key);
    return f == j.end() || f->is_null() ? Figure() : Figure(f->get<double>());
}

}  // namespace

FollowSnapshot snapshotOf(const TraderIndicators& x, const std::string& day) {
    return {day, x.maxDrawdownPct, x.avgLeverage, x.maxLeverage, x.currentLeverage,
            x.nearestLiquidationPct};
}

nlohmann::json snapshotJson(const FollowSnapshot& s) {
    return {{"day", s.day},
            {"maxDrawdownPct", figureJson(s.maxDrawdownPct)},
            {"avgLeverage", figureJson(s.avgLeverage)},
            {"maxLeverage", figureJson(s.maxLeverage)},
            {"currentLeverage", figureJson(s.currentLeverage)},
            {"nearestLiquidationPct", figureJson(s.nearestLiquidationPct)}};
}

// The day is required and throws when absent, while the figures may be missing.
FollowSnapshot snapshotFrom(const nlohmann::json& j) {
    return {j.at("day").get<std::string>(), number(j, "maxDrawdownPct"), number(j, "avgLeverage"),
            number(j, "maxLeverage"), number(j, "currentLeverage"),
            number(j, "nearestLiquidationPct")};
}

// For drawdown, an unknown earlier figure counts as 0. The 1e-9 slack keeps a rise of exactly five
// points, 0.10 to 0.15, from being lost to floating-point rounding.
std::vector<FollowAlert> worseningAlerts(const FollowSnapshot& before, const FollowSnapshot& after) {
    std::vector<FollowAlert> out;
    const auto& day = after.day;
    // Five points deeper is a worse drawdown, not noise.
    if (after.maxDrawdownPct && *after.maxDrawdownPct >= before.maxDrawdownPct.value_or(0) + 0.05 - 1e-9)
        out.push_back({day, "drawdown",
                       "voit son drawdown max passer de " +
                           frenchPercent(before.maxDrawdownPct.value_or(0), 0) + " à " +
                           frenchPercent(*after.maxDrawdownPct, 0) + "."});
    // Both tests must pass: 4 to 5 alerts, 2 to 2.6 gains too little in absolute terms, and 8 to
    // 9.5 stays under the required 10.
    if (after.avgLeverage && before.avgLeverage && *after.avgLeverage >= *before.avgLeverage * 1.25 &&
        *after.avgLeverage - *before.avgLeverage >= 1)
        out.push_back({day, "leverage",
                       "prend plus de levier : ×" + frenchNumber(*before.avgLeverage, 1) +
                           " en moyenne, ×" + frenchNumber(*after.avgLeverage, 1) + " maintenant."});
    // Alerts on crossing below 10 %, not on staying there: 0.12 to 0.08 alerts, 0.08 to 0.05 does
    // not. An unknown earlier distance counts as not yet close.
    if (after.nearestLiquidationPct && *after.nearestLiquidationPct < 0.1 &&
        !(before.nearestLiquidationPct && *before.nearestLiquidationPct < 0.1))
        out.push_back({day, "liquidation",
                       "a une position à " + frenchPercent(*after.nearestLiquidationPct, 1) +
                           " de sa liquidation."});
    return out;
}

}  // namespace tavro::traders

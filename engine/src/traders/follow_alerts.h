#pragma once
// A followed trader's daily snapshot of its risk figures, and the alerts a worse one raises.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "traders/trader_indicators.h"

namespace tavro::traders {

struct FollowSnapshot {
    std::string day;
    Figure maxDrawdownPct, avgLeverage, maxLeverage, currentLeverage, nearestLiquidationPct;
};

struct FollowAlert {
    std::string day, kind, text;
};

FollowSnapshot snapshotOf(const TraderIndicators& x, const std::string& day);
nlohmann::json snapshotJson(const FollowSnapshot& s);
FollowSnapshot snapshotFrom(const nlohmann::json& j);

// What got worse from `before` to `after`, each by a fixed rule.
std::vector<FollowAlert> worseningAlerts(const FollowSnapshot& before, const FollowSnapshot& after);

}  // namespace tavro::traders

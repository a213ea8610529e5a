#pragma once
// Facts about a trader signalled by fixed rules, each with the rule it followed.
#include <string>
#include <vector>

#include "traders/trader_indicators.h"

namespace tavro::traders {

struct RiskAlert {
    std::string kind;
    double impact = 0;
    std::string label, detail;
    Figure value, threshold;
};

// The alerts of the indicators, by decreasing impact.
std::vector<RiskAlert> riskAlerts(const TraderIndicators& x);

}  // namespace tavro::traders

#pragma once
// The stand-in for the agent's short analysis: French sentences built from the computed figures
// only, so every number it writes is one the sheet shows.
#include <cstdint>
#include <string>
#include <vector>

#include "traders/risk_alerts.h"
#include "traders/trader_indicators.h"

namespace tavro::traders {

struct FicheText {
    std::vector<std::string> data, vigilance;
    std::string reliability;
};

FicheText writeFiche(const TraderIndicators& x, const std::vector<RiskAlert>& alerts,
                     bool fillsComplete);

}  // namespace tavro::traders

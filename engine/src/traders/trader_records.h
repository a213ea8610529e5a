#pragma once
// The one encoder of each trader record the service sends.
#include <nlohmann/json.hpp>

#include "traders/copy_measures.h"
#include "traders/risk_alerts.h"
#include "traders/trader_indicators.h"

namespace tavro::traders {

nlohmann::json figureJson(const Figure& f);
// `full` adds what only the sheet shows: the PnL curve.
nlohmann::json indicatorsJson(const TraderIndicators& x, bool full);
nlohmann::json alertJson(const RiskAlert& a);
nlohmann::json positionJson(const OpenPosition& p);
nlohmann::json copyMeasuresJson(const CopyMeasures& m);

}  // namespace tavro::traders

namespace tavro::traders {

// The figures an encoded analysis carries, read back for the fiche and the follows.
TraderIndicators indicatorsFrom(const nlohmann::json& j);
std::vector<RiskAlert> alertsFrom(const nlohmann::json& j);

}  // namespace tavro::traders

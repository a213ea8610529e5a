/*
 * Turns a trader's indicators into alerts by testing six independent rules, so one trader can
 * raise several. An empty figure raises nothing. Each alert carries the measured value, the
 * threshold and a French sentence stating the rule. The limit is therefore written up to three
 * times per rule, in the condition, the text and the last field, and these must change together.
 */
#include "traders/risk_alerts.h"

#include <algorithm>

#include "traders/french_number.h"

namespace tavro::traders {

std::vector<RiskAlert> riskAlerts(const TraderIndicators& x) {
    std::vector<RiskAlert> out;
    if (x.liquidations && *x.liquidations > 0)
        out.push_back({"liquidation", 5, "Liquidé",
                       counted(*x.liquidations, "liquidation", "liquidations") +
                           " sur la période (règle : au moins une liquidation).",
                       static_cast<double>(*x.liquidations), 1});
    // Ratios are fractions here: 0.3 is the 30 % of the sentence.
    if (x.maxDrawdownPct && *x.maxDrawdownPct >= 0.3)
        out.push_back({"drawdown", 4, "Drawdown profond",
                       "Baisse de " + frenchPercent(*x.maxDrawdownPct, 0) +
                           " depuis un plus haut sur la période (règle : drawdown max de 30 % ou "
                           "plus).",
                       x.maxDrawdownPct, 0.3});
    // With the distance computeIndicators derives, 0.9 / leverage, a position worth 10 times the
    // equity is at 0.09 and triggers, while one at 8 times is at 0.1125 and does not.
    if (x.nearestLiquidationPct && *x.nearestLiquidationPct < 0.1)
        out.push_back({"nearLiquidation", 3.5, "Proche de la liquidation",
                       "Une position ouverte est à " + frenchPercent(*x.nearestLiquidationPct, 1) +
                           " de sa liquidation (règle : moins de 10 %).",
                       x.nearestLiquidationPct, 0.1});
    if (x.maxLeverage && *x.maxLeverage >= 20)
        out.push_back({"leverage", 3, "Levier très élevé",
                       "Un trade ouvert au levier ×" + frenchNumber(*x.maxLeverage, 0) +
                           " (règle : levier de 20 ou plus).",
                       x.maxLeverage, 20});
    if (x.riskPerTrade && *x.riskPerTrade >= 0.05)
        out.push_back({"riskPerTrade", 2.5, "Pertes lourdes par trade",
                       "Un trade perdant lui coûte en moyenne " + frenchPercent(*x.riskPerTrade, 1) +
                           " du compte (règle : 5 % ou plus).",
                       x.riskPerTrade, 0.05});
    // Gains of 50, 40, 30 and 10 against losses of 60 net 70; the top three make 120 / 70, about
    // 1.71, so the remaining trades lose 50 together.
    if (x.top3Share && *x.top3Share > 1)
        out.push_back({"concentration", 2, "Gain concentré",
                       "Ses 3 meilleurs trades font " + frenchPercent(*x.top3Share, 0) +
                           " du gain net : les autres perdent (règle : plus de 100 %).",
                       x.top3Share, 1});
    // The rules above already run by falling impact; the sort keeps the order right if one is
    // added or reweighted, and ties stay in rule order.
    std::stable_sort(out.begin(), out.end(),
                     [](const RiskAlert& a, const RiskAlert& b) { return a.impact > b.impact; });
    return out;
}

}  // namespace tavro::traders

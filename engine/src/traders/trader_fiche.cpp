/*
 * Writes a short French summary from computed indicators and from alerts the caller passes in.
 * Figures become sentences of fact, then warnings, then one verdict on reliability. A sentence
 * whose figure is empty is left out, not written with a zero. The alerts are not recomputed here,
 * so they must come from the same indicators or the text would contradict itself.
 */
#include "traders/trader_fiche.h"

#include "traders/french_number.h"

namespace tavro::traders {

FicheText writeFiche(const TraderIndicators& x, const std::vector<RiskAlert>& alerts,
                     bool fillsComplete) {
    FicheText f;
    const auto days = std::to_string(x.periodDays);
    if (x.pnlUsd) {
        std::string s = "Sur " + days + " jours, son PnL réalisé est de " +
                        frenchNumber(*x.pnlUsd, 0) + "\u00a0$";
        if (x.returnPct) s += ", soit un rendement de " + frenchPercent(*x.returnPct, 1);
        f.data.push_back(s + ".");
    }
    if (x.weeksPositive && x.weeksCounted > 0)
        f.data.push_back(counted(*x.weeksPositive, "semaine positive", "semaines positives") +
                         " sur les " + std::to_string(x.weeksCounted) + " dernières.");
    if (x.winRate && x.trades)
        f.data.push_back("Taux de réussite de " + frenchPercent(*x.winRate, 0) + " sur " +
                         counted(*x.trades, "trade clôturé", "trades clôturés") + ".");
    if (x.avgLeverage)
        f.data.push_back("Levier moyen ×" + frenchNumber(*x.avgLeverage, 1) + ".");

    // Alerts keep the order they arrive in, which from riskAlerts is by decreasing impact.
    for (const auto& a : alerts) f.vigilance.push_back(a.label + " : " + a.detail);
    // Without any alert the drawdown is still stated, so a quiet trader gets a figure and not
    // silence.
    if (x.maxDrawdownPct && alerts.empty())
        f.vigilance.push_back("Drawdown max de " + frenchPercent(*x.maxDrawdownPct, 1) +
                              " sur la période ; aucune règle d'alerte ne s'est déclenchée.");
    // Above 1 the concentration alert already says this, so the range stops there to avoid
    // repeating it.
    if (x.top3Share && *x.top3Share > 0.5 && *x.top3Share <= 1)
        f.vigilance.push_back("Ses 3 meilleurs trades font " + frenchPercent(*x.top3Share, 0) +
                              " du gain net.");

    // Incomplete fills are tested first because a trade count drawn from a partial read proves
    // little. After that, 19 closed trades give the weak verdict and 20 the correct one; an empty
    // count also falls through to the last branch.
    if (!fillsComplete)
        f.reliability =
            "Fiabilité limitée : toutes ses exécutions de la période n'ont pas pu être lues.";
    else if (x.trades && *x.trades < 20)
        f.reliability = "Fiabilité faible : " +
                        counted(*x.trades, "trade clôturé", "trades clôturés") + " seulement sur " +
                        days + " jours.";
    else
        f.reliability = "Fiabilité correcte : " +
                        counted(x.fills.value_or(0), "exécution lue", "exécutions lues") + " sur " + days +
                        " jours ; un passé simulé ne dit rien de la suite.";
    return f;
}

}  // namespace tavro::traders

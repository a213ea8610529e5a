/*
 * Sums up the trades opened in one part of a backtest in a single pass, then turns the sums into
 * averages. A figure whose divisor would be zero keeps its default: empty for the optional ones, 0
 * for the return. The drawdown is handed through from the caller, not worked out from the trades.
 */
#include "rules/backtest/report.h"

#include <algorithm>

namespace tavro::rules::backtest {

Report makeReport(std::span<const Trade> trades, std::int64_t startMs, std::int64_t endMs,
                  double equityAtStart, double maxDrawdownPct) {
    Report r;
    r.startMs = startMs;
    r.endMs = endMs;
    r.maxDrawdownPct = maxDrawdownPct;
    double winPct = 0, lossPct = 0, winR = 0, lossR = 0, risk = 0;
    double minRisk = 0, maxRisk = 0;
    for (const auto& t : trades) {
        // Only the opening time decides, so a trade that closes after `endMs` still counts here in
        // full.
        if (t.openedAt < startMs || t.openedAt >= endMs) continue;
        ++r.trades;
        // A trade that made nothing after costs is no win.
        if (t.net > 0) {
            ++r.wins;
            winPct += t.returnPct;
            winR += t.r;
        } else {
            ++r.losses;
            lossPct += t.returnPct;
            lossR += t.r;
        }
        r.totalR += t.r;
        r.net += t.net;
        r.fees += t.fees;
        r.funding += t.funding;
        risk += t.riskPct;
        // The first counted trade seeds both bounds; starting from 0 would hold the minimum at 0.
        minRisk = r.trades == 1 ? t.riskPct : std::min(minRisk, t.riskPct);
        maxRisk = r.trades == 1 ? t.riskPct : std::max(maxRisk, t.riskPct);
    }
    if (equityAtStart > 0) r.returnPct = r.net / equityAtStart * 100;
    if (r.trades > 0) {
        // 100.0 keeps the division in floating point: 1 win in 3 trades gives 33.3.
        r.winRatePct = 100.0 * r.wins / r.trades;
        r.expectancyR = r.totalR / r.trades;
        r.averageRiskPct = risk / r.trades;
        r.minRiskPct = minRisk;
        r.maxRiskPct = maxRisk;
    }
    if (r.wins > 0) {
        r.averageWinPct = winPct / r.wins;
        r.averageWinR = winR / r.wins;
    }
    if (r.losses > 0) {
        r.averageLossPct = lossPct / r.losses;
        r.averageLossR = lossR / r.losses;
    }
    return r;
}

}  // namespace tavro::rules::backtest

#pragma once
// The figures of one part of a backtest (the whole period, its construction or its verification).
#include <cstdint>
#include <optional>
#include <span>

#include "rules/backtest/trade.h"

namespace tavro::rules::backtest {

struct Report {
    std::int64_t startMs = 0, endMs = 0;
    int trades = 0, wins = 0, losses = 0;
    std::optional<double> winRatePct, averageWinPct, averageLossPct, averageWinR, averageLossR,
        expectancyR;
    double totalR = 0, net = 0, returnPct = 0, maxDrawdownPct = 0, fees = 0, funding = 0;
    std::optional<double> averageRiskPct, minRiskPct, maxRiskPct;
};

// The report of the trades opened in [startMs, endMs): `equityAtStart` is the capital before its
// first trade, `maxDrawdownPct` the worst fall of the capital from a peak inside the part.
Report makeReport(std::span<const Trade> trades, std::int64_t startMs, std::int64_t endMs,
                  double equityAtStart, double maxDrawdownPct);

}  // namespace tavro::rules::backtest

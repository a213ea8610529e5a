#pragma once
// The backtester: valid rules replayed over candles, pure and deterministic. Decisions are taken at
// a candle's close and orders go at the next open (or on an armed trigger's level before the next
// close); in a position the stop counts before the target when one candle touches both; exit rules
// and the maximum duration exit at the next open; the last candle of the period closes what is
// open. Sizes risk `riskPct` of the capital between entry and stop, capped by the maximum leverage;
// every fill pays the taker fee and a position pays (or receives) funding at every hour it spans.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rules/backtest/bars.h"
#include "rules/backtest/report.h"
#include "rules/backtest/trade.h"

namespace tavro::rules::backtest {

// The funding rate of the hour starting at `hourMs`, as a fraction of the position's value.
struct FundingPoint {
    std::int64_t hourMs = 0;
    double rate = 0;
};

struct BacktestSettings {
    double capital = 10000;
    // Decisions on the candles that open at or after `startMs` and close by `endMs`; earlier
    // candles only settle the indicators.
    std::int64_t startMs = 0, endMs = 0;
    std::optional<std::int64_t> verificationFromMs;  // none: no verification part
    double takerFeeRate = 0.00045;
    int priceDecimals = 8;           // levels computed by the rules are put on the market's tick
    double defaultMaxLeverage = 50;  // when the rules set none
    bool keepDrawdown = false;       // the capital's drawdown at every candle, for the replay
};

struct BacktestOutcome {
    std::vector<Trade> trades;
    std::vector<std::pair<std::int64_t, double>>
        equity;                                // the capital after each trade, from start to end
    std::vector<double> drawdownPct;           // per candle of the period, when asked
    std::size_t firstIndex = 0, endIndex = 0;  // the period's candles: [firstIndex, endIndex)
    Report overall;
    std::optional<Report> construction, verification;
    std::vector<std::pair<std::string, int>>
        skipped;  // reason, count, in order of first occurrence
    int judgmentsIgnored = 0;
    double finalEquity = 0;
};

// Told now and then the share of candles replayed (0 to 1).
using ReplayProgress = std::function<void(double share)>;

BacktestOutcome backtest(const nlohmann::json& rules, const Bars& bars,
                         std::span<const FundingPoint> funding, const BacktestSettings& settings,
                         const ReplayProgress& progress = {});

}  // namespace tavro::rules::backtest

#pragma once
// The ghost replay: a trader's round trips copied onto a simulated account with the user's
// settings, and the same copy made ideal (no delay, slippage, minimum or stop, at the trader's
// own fees) to split the gap. Pure: what it reads is handed in, so a test can give it a history
// and prices of its own.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "rules/backtest/backtester.h"
#include "rules/backtest/bars.h"
#include "traders/ghost/ghost_settings.h"
#include "traders/trader_universe.h"

namespace tavro::traders::ghost {

inline constexpr std::int64_t kHourMs = 3'600'000;
inline constexpr double kMinimumOrderUsd = 10;  // Hyperliquid's smallest order
inline constexpr double kMakerFeeRate = 0.00015;

// What the replay reads of one market over the period.
struct MarketTape {
    rules::backtest::Bars hours;  // hourly candles of the period
    std::vector<rules::backtest::FundingPoint> funding;
    // The price at an instant from the finest candles (minutes); none inside a hole.
    std::function<std::optional<double>(std::int64_t ms)> priceAt;
    double takerFeeRate = rules::backtest::BacktestSettings{}.takerFeeRate;
    double maxLeverage = 20;  // the market's own ceiling

    // Each hour of the period straight to its candle and funding rate, set by the replay.
    std::int64_t slotsFromMs = 0;
    std::vector<std::int32_t> slots;  // candle index, -1 without candle
    std::vector<double> rates;
    void indexHours(std::int64_t startMs, std::int64_t endMs);
};

struct ReplayInput {
    GhostSettings settings;
    std::int64_t startMs = 0, endMs = 0;  // whole hours
    std::vector<Trade> trades;             // opened before the end, closing after the start
    double traderEquityAtStart = 0;        // realised, before the marks of positions open then
    // The trader's margin is its notional over this leverage: a position never loses more than
    // nine tenths of it, marked or closed (0: no such bound).
    double traderLeverage = 0;
    std::map<std::string, MarketTape> tapes;
};

struct Liquidation {
    std::int64_t at = 0;
    double equityBefore = 0, equityAfter = 0;
    std::vector<std::string> markets;
};

// One trader trade and what the copy made of it.
struct Leg {
    bool copied = false, skipped = false, capped = false, takenOver = false, liquidated = false;
    bool open = false, closed = false;
    double qty = 0, entry = 0, exit = 0, equityAtOpen = 0;
    double fees = 0, funding = 0, pnl = 0;  // pnl: price move only
    std::int64_t openAt = 0, closeAt = 0;
};

struct CopyOutcome {
    double endEquity = 0, feesUsd = 0, fundingUsd = 0, slippageUsd = 0, maxDrawdownPct = 0;
    std::optional<double> riskPerTrade;
    std::vector<std::pair<std::int64_t, double>> curve;  // instant, return fraction
    int orders = 0, ordersSkipped = 0, ordersCapped = 0, ordersCappedMarket = 0, priceFallbacks = 0;
    std::vector<Liquidation> liquidations;
    std::optional<std::int64_t> stoppedAt, endedAt;
    std::vector<Leg> legs;  // one per trade of the input
    double returnPct(double capital) const { return endEquity / capital - 1; }
};

struct TraderOutcome {
    double startEquity = 0, endEquity = 0, maxDrawdownPct = 0;
    // The account as its exchange history gives it: closed trades only, no marks, no funding.
    double realisedStart = 0, realisedEnd = 0;
    std::optional<double> riskPerTrade;
    std::vector<std::pair<std::int64_t, double>> curve;
    double returnPct() const { return startEquity > 0 ? endEquity / startEquity - 1 : 0; }
};

struct ReplayOutcome {
    TraderOutcome trader;
    CopyOutcome copy, ideal;
    int fills = 0;  // the trader's fills inside the period
};

// Told of the share of the simulation done (0 to 1); throws to stop.
using SimulationProgress = std::function<void(double share)>;

ReplayOutcome replay(const ReplayInput& input, const SimulationProgress& progress = {});

}  // namespace tavro::traders::ghost

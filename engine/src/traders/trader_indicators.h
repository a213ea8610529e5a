#pragma once
// Every figure of a trader over one period, computed by code from its trades and equity.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "traders/trader_universe.h"

namespace tavro::traders {

using Figure = std::optional<double>;

struct AssetShare {
    std::string key;  // a coin, or a market category
    double share = 0;
};

struct OpenPosition {
    std::string coin;
    bool isLong = true;
    double size = 0;  // signed
    double value = 0;
    double leverage = 0;
    Figure liquidationDistance;
};

struct TraderIndicators {
    int periodDays = 0;
    Figure pnlUsd, returnPct;
    std::optional<int> weeksPositive;
    int weeksCounted = 0;
    Figure top3Share;
    std::optional<int> tradesForHalfGain;
    Figure winRate, winLossRatio, maxDrawdownPct, avgLeverage, maxLeverage, worstTradeUsd,
        worstTradePct, currentLeverage, nearestLiquidationPct;
    std::optional<int> liquidations, trades, openTrades, fills;
    Figure avgHoldingMs, longShare;
    std::vector<AssetShare> topAssets;
    std::optional<std::int64_t> firstActivityMs;
    Figure historyDays, volumeUsd;
    std::vector<std::string> notes;
    Figure riskPerTrade;
    std::vector<AssetShare> assetClasses;
    std::vector<std::pair<std::int64_t, double>> pnlCurve;
    std::vector<OpenPosition> positions;
};

// What an analysis reads of a wallet: its trades up to `toMs`, its equity before the period, and
// when it first traded. `fillCap` bounds the fills of the period a read can hold (the public
// history's limit); the oldest beyond it are not read.
struct AccountHistory {
    std::vector<Trade> trades;  // oldest first, opened before toMs
    double equityBefore = 0;    // account value at the period's start
    std::int64_t firstActivityMs = 0;
};

struct PeriodWindow {
    std::int64_t fromMs = 0;
    std::int64_t toMs = 0;
    int periodDays = 0;
};

// The indicators of the window. Drawdowns are non-negative magnitudes.
TraderIndicators computeIndicators(const AccountHistory& history, const PeriodWindow& window);

// The market category of a coin ("other" when the directory does not know it).
std::string categoryOf(const std::string& coin);

}  // namespace tavro::traders

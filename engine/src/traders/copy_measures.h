#pragma once
// What a proportional copy would demand of a capital, from a summary of the trader's orders made
// once per analysis, so a list read at any capital stays a few binary searches per trader.
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "traders/trader_indicators.h"

namespace tavro::traders {

inline constexpr double kSmallestOrderUsd = 10;  // Hyperliquid's smallest order
inline constexpr double kTakerFeeRate = 0.00045;

struct CopySummary {
    bool historyComplete = true;
    int orders = 0;
    // Opening orders, by their share of the trader's account (ascending), with their volumes.
    std::vector<double> openRatios, openVolumeAbove;  // volume of orders at or above each ratio
    double closeVolume = 0, totalVolume = 0;
    std::vector<double> leverageAfter;  // per order, ascending
    Figure isolatedShare, makerShare, medianHoldingMs, copyCostMonthly;
};

struct CopyMeasures {
    double capital = 0, maxLeverage = 0;
    bool historyComplete = true;
    std::optional<int> orders;
    Figure copiableVolume, aboveLeverage, isolatedShare, makerShare, medianHoldingMs,
        copyCostMonthly;
};

CopySummary summariseOrders(const std::vector<const Trade*>& closed,
                            const std::vector<const Trade*>& opened, int periodDays,
                            bool historyComplete, Figure avgLeverage);
CopyMeasures measureCopy(const CopySummary& s, double capital, double maxLeverage);

nlohmann::json copySummaryJson(const CopySummary& s);
CopySummary copySummaryFrom(const nlohmann::json& j);

}  // namespace tavro::traders

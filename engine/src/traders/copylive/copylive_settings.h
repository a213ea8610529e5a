#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavro::traders::copylive {

enum class Stop { none, liquidation, percent };

// The settings of one copy, read and bounded field by field.
struct Settings {
    double capital = 1000;
    bool proportional = true;
    double fixedNotional = 100;
    double multiplier = 1;
    std::optional<int> maxLeverage;
    Stop stop = Stop::none;
    std::optional<double> stopLossPct;
    std::optional<double> autoStopPct;
    std::optional<int> maxOpenPositions;
    std::optional<double> maxOrderNotional;
    std::optional<int> maxPriceGapBps;
    std::optional<int> maxDelaySeconds;
    std::vector<std::string> excludedMarkets;
    bool takeOpenPositions = true;
    int returnAfterMinutes = 60;
    nlohmann::json sent;  // the settings as they read back
};

// 422 with one issue per field (`settings.<field>`) when a field is missing, of the wrong kind or
// out of its bounds.
Settings readSettings(const nlohmann::json& body);

}  // namespace tavro::traders::copylive

#pragma once
// The settings of a ghost backtest, as the launch sends them and every run reads them back.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavro::traders::ghost {

inline constexpr int kPeriods[] = {30, 90, 180, 365};
inline constexpr std::size_t kExcludedMax = 50;

struct GhostSettings {
    int periodDays = 180;
    double capital = 1000;
    bool fixed = false;  // sizing `fixed`, else `proportional`
    double fixedNotional = 100;
    double maxLeverage = 5;
    double delayS = 2;
    double slippageBps = 5;
    std::vector<std::string> excludedCoins;
    std::optional<double> stopLossPct;

    bool excludes(const std::string& coin) const;
};

// The settings of a launch body, every field checked against its bounds; throws the 422 with
// one issue per field otherwise.
GhostSettings settingsFrom(const nlohmann::json& body);
nlohmann::json settingsJson(const GhostSettings& s);

}  // namespace tavro::traders::ghost

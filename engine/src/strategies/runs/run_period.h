#pragma once
// The backtest lengths a strategy is offered and the period a run replays, both from the
// market's history: a length is offered only when the market has candles over all of it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "market/market_spec.h"

namespace tavro::rules::runs {

inline constexpr std::int64_t kYearMs = 31'557'600'000;  // 365.25 days

struct Period {
    std::int64_t startMs = 0, endMs = 0;
    std::optional<std::int64_t> verificationFromMs;
};

// The instant the market's history ends: now, or its delisting.
std::int64_t historyEndMs(const market::MarketSpec& market, std::int64_t nowMs);

// `periods` for rules (every length when the market is unknown, which a launch then refuses).
std::vector<double> offeredYears(const nlohmann::json& rules, std::int64_t nowMs);
double defaultYears(const std::vector<double>& offered);

// The last `years` before the history's end, on whole candles of `intervalMs`; the verification
// is the last `verificationPct` % of it (none at 0).
Period runPeriod(const market::MarketSpec& market, std::int64_t intervalMs, double years,
                 double verificationPct, std::int64_t nowMs);

}  // namespace tavro::rules::runs

#pragma once
// The market as a profile's AI reads it: candles of each interval of the frame with the profile's
// indicator lines (the rules format's own functions), the instant's snapshot and its text.
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "market/candle_series.h"
#include "market/market_spec.h"

namespace tavro::profiles {

struct Line {
    std::string key, label, group;
    bool overlay = false;
    std::vector<double> values;  // NaN while the indicator warms up
};

// The candles of one interval over a span, with the lines of every indicator on that interval.
struct History {
    std::string interval;
    std::int64_t ms = 0;
    int priceDecimals = 0;
    std::vector<market::Candle> candles;
    std::vector<double> open, high, low, close, volume;
    std::vector<Line> lines;
    // The last candle closed by `at`, or -1.
    long indexAt(std::int64_t at) const;
    const Line* line(const std::string& key) const;
};

// Candles of `interval` closing by `toMs`, from `warmup` candles before `fromMs`.
History history(const market::MarketSpec& m, const std::string& interval,
                const nlohmann::json& indicators, std::int64_t fromMs, std::int64_t toMs,
                int warmup = 250);

// Every interval of the profile's frame (and its decision interval) for one market.
using Histories = std::map<std::string, History>;
Histories histories(const market::MarketSpec& m, const nlohmann::json& content, std::int64_t fromMs,
                    std::int64_t toMs);

// `MarketSnapshot` at `at` (the last 120 candles of each interval); `shift` is taken from every
// time shown, so a blind situation does not tell its date.
nlohmann::json snapshot(const market::MarketSpec& m, const nlohmann::json& content,
                        const Histories& h, std::int64_t at, std::int64_t shift = 0,
                        bool withSeries = true);
// Only the text the AI reads, for the decisions that need nothing else.
std::string snapshotText(const market::MarketSpec& m, const nlohmann::json& content,
                         const Histories& h, std::int64_t at, std::int64_t shift = 0);

// "21/12/2026 07:00 UTC".
std::string utcLabel(std::int64_t ms);
std::string priceText(const market::MarketSpec& m, std::int64_t ticks);
std::string frenchNumber(double v, int decimals);

// A trigger's conditions at `at`: every one holds.
bool triggerHolds(const nlohmann::json& trigger, const Histories& h, std::int64_t at);

}  // namespace tavro::profiles

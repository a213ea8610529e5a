#pragma once
// Small hand-written candle sets and rules for the backtester's tables.
#include <nlohmann/json.hpp>
#include <vector>

#include "rules/backtest/bars.h"

namespace tavro::rules::backtest::fixture {

inline constexpr std::int64_t kHour = 3'600'000;
inline constexpr std::int64_t kT0 = 1'700'000'000'000 / kHour * kHour;

struct Ohlc {
    double o, h, l, c;
};

inline Bars bars(const std::vector<Ohlc>& list) {
    Bars b;
    b.intervalMs = kHour;
    for (std::size_t i = 0; i < list.size(); ++i)
        b.push(kT0 + static_cast<std::int64_t>(i) * kHour, list[i].o, list[i].h, list[i].l,
               list[i].c, 1000);
    return b;
}

inline std::int64_t at(int i) { return kT0 + i * kHour; }

// Long E1 when the close is above 100, stop 2 %, target 2 R; each key of `patch` replaces the
// entry's (null removes it).
inline nlohmann::json rules(const nlohmann::json& patch = nlohmann::json::object(),
                            const nlohmann::json& sizing = {{"riskPct", 1}}) {
    nlohmann::json entry = {
        {"id", "E1"},
        {"side", "long"},
        {"when", {{{"left", {{"candle", "close"}}}, {"op", ">"}, {"right", 100}}}},
        {"stop", {{"kind", "percent"}, {"percent", 2}}},
        {"target", {{"kind", "r"}, {"times", 2}}}};
    for (const auto& [key, value] : patch.items()) {
        if (value.is_null())
            entry.erase(key);
        else
            entry[key] = value;
    }
    return {{"name", "Essai"},
            {"market", "BTC"},
            {"timeframe", "1h"},
            {"sizing", sizing},
            {"entries", {entry}}};
}

}  // namespace tavro::rules::backtest::fixture

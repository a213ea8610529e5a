/*
 * Works out how much history a rule set needs by walking its entries for operands, the nodes with
 * a `candle` or `indicator` key, and keeping the longest wait among them, not their sum. Each wait
 * is counted in candles of the operand's own timeframe, then turned into milliseconds. The volume
 * query uses the same walk.
 */
#include "rules/backtest/warmup.h"

#include <algorithm>
#include <vector>

#include "rules/intervals.h"

namespace tavro::rules::backtest {
namespace {

using nlohmann::json;

int lookback(const json& op) {
    if (!op.is_object() || op.contains("candle")) return 0;
    const auto name = op.value("indicator", std::string());
    const auto period = op.value("period", 0);
    if (name == "ema") return 4 * period;
    // One candle more, since a change from the previous close needs the candle before it.
    if (name == "rsi" || name == "atr") return 4 * period + 1;
    if (name == "macd") return 4 * (op.value("slow", 0) + op.value("signal", 0));
    return period;
}

void collectOperands(const json& node, std::vector<const json*>& out) {
    if (node.is_object()) {
        if (node.contains("candle") || node.contains("indicator")) {
            // An operand is a leaf: its own members are not searched.
            out.push_back(&node);
            return;
        }
        for (const auto& [key, value] : node.items()) collectOperands(value, out);
    } else if (node.is_array()) {
        for (const auto& item : node) collectOperands(item, out);
    }
}

}  // namespace

std::int64_t warmupMs(const json& rules) {
    const auto base = intervalMs(rules.value("timeframe", std::string())).value_or(60'000);
    std::int64_t most = 0;
    std::vector<const json*> operands;
    static const json kNone = json::array();
    const auto& entries = rules.contains("entries") ? rules.at("entries") : kNone;
    collectOperands(entries, operands);
    for (const auto* op : operands) {
        std::int64_t ms = base;
        if (op->contains("timeframe"))
            ms = intervalMs(op->at("timeframe").get<std::string>()).value_or(base);
        // EMA 20 with `ago` 3 on 4h over a 1h base: 80 + 3 + 2 = 85 candles, plus 1 for the longer
        // timeframe, so 86 × 4h = 344 hours.
        const std::int64_t candles = lookback(*op) + op->value("ago", 0) + 2;
        // A longer timeframe also waits for its first candle to close.
        most = std::max(most, (candles + (ms > base ? 1 : 0)) * ms);
    }
    // An ATR stop is marked by its `kind`, not by an `indicator` key, so the walk above does not
    // collect it. Period 14 asks for 58 base candles.
    for (const auto& entry : entries) {
        const auto& stop = entry.value("stop", json::object());
        if (stop.value("kind", std::string()) == "atr")
            most = std::max(most, (4 * stop.value("period", 0) + 2) * base);
    }
    return most;
}

bool readsVolume(const json& rules) {
    std::vector<const json*> operands;
    if (rules.contains("entries")) collectOperands(rules.at("entries"), operands);
    return std::any_of(operands.begin(), operands.end(), [](const json* op) {
        return op->value("candle", std::string()) == "volume" ||
               op->value("indicator", std::string()) == "volume_sma";
    });
}

}  // namespace tavro::rules::backtest

/*
 * Gives the rule tests one shared starting point, as JSON that each test changes to reach the case
 * it needs.
 */
#pragma once
// A small valid rule set touching every part of the format, for the tests to bend.
#include <nlohmann/json.hpp>

namespace tavro::rules::testing {

// Returns a freshly parsed value, so a test can edit its copy without touching another's. The
// tests rely on the layout: entries[0] is the long E1, whose first condition has the RSI 14 on its
// left, and entries[1] is the short S1, which leaves out exitWhen and maxCandles. Changing a value
// here alters the sentences expected from lines.
inline nlohmann::json sampleRules() {
    return nlohmann::json::parse(R"({
    "name": "Rebond RSI",
    "market": "BTC",
    "timeframe": "1h",
    "description": "J'achète les excès de baisse dans une tendance de fond haussière.",
    "sizing": { "riskPct": 1, "maxLeverage": 5 },
    "entries": [
      {
        "id": "E1",
        "side": "long",
        "when": [
          { "left": { "indicator": "rsi", "period": 14 }, "op": "crosses_below", "right": 30 },
          { "left": { "candle": "close" }, "op": ">", "right": { "indicator": "sma", "period": 200, "timeframe": "4h" } }
        ],
        "stop": { "kind": "atr", "period": 14, "times": 1.5 },
        "target": { "kind": "line", "line": { "indicator": "bollinger", "period": 20, "stdDev": 2, "band": "middle" } },
        "exitWhen": [ { "left": { "indicator": "rsi", "period": 14 }, "op": ">=", "right": 70 } ],
        "maxCandles": 48
      },
      {
        "id": "S1",
        "side": "short",
        "when": [
          { "left": { "indicator": "change", "period": 3 }, "op": ">", "right": 4.5 }
        ],
        "trigger": { "direction": "below", "level": { "candle": "low" } },
        "stop": { "kind": "level", "level": { "indicator": "donchian", "period": 10, "band": "upper" } },
        "target": { "kind": "r", "times": 2 }
      }
    ]
  })");
}

}  // namespace tavro::rules::testing

/*
 * Builds the ready-made rule sets once, from JSON literals, and turns one into the record shown to
 * the user. The rules stay as plain JSON, so the same object feeds both the summary fields and the
 * sentences that lines() writes from it. An id stands beside its rules rather than inside them,
 * while the name, description, market and timeframe are read from the rules, so those four keys
 * must be present in a template.
 */
#include "strategies/library/templates.h"

#include "rules/lines.h"

namespace tavro::rules {

// The extern declaration in the header gives this constant external linkage. Without that include,
// a const pointer at namespace scope would be private to this file and other users of it would not
// link.
const char* const kTemplatesDisclaimer =
    "Des exemples pour partir de quelque part, pas des conseils : leurs règles n'ont rien de "
    "prouvé, et un "
    "backtest mesure le passé sans rien promettre.";

// The list is built on the first call and then shared, and the language makes that first build
// happen once even when threads race. Callers get a reference to a const list that never grows, so
// references to its elements stay valid.
const std::vector<RulesTemplate>& templates() {
    // A malformed literal makes json::parse throw out of the first call, not at compile time. The
    // static then counts as not initialised, so the next call tries again and throws again.
    static const std::vector<RulesTemplate> list = [] {
        std::vector<RulesTemplate> t;
        // The two conditions pull in opposite directions: RSI 14 falls through 30 while the close
        // is still above the 200-candle average, so a dip only counts inside a longer rise. On 1h
        // candles, maxCandles 48 amounts to two days.
        t.push_back({"rsi-rebound", nlohmann::json::parse(R"({
      "name": "Rebond RSI en tendance", "market": "BTC", "timeframe": "1h",
      "description": "Acheter un excès de baisse quand la tendance de fond reste haussière, et sortir au retour à la moyenne.",
      "sizing": { "riskPct": 1 },
      "entries": [{ "id": "E1", "side": "long",
        "when": [
          { "left": { "indicator": "rsi", "period": 14 }, "op": "crosses_below", "right": 30 },
          { "left": { "candle": "close" }, "op": ">", "right": { "indicator": "sma", "period": 200 } } ],
        "stop": { "kind": "atr", "period": 14, "times": 1.5 },
        "target": { "kind": "line", "line": { "indicator": "bollinger", "period": 20, "stdDev": 2, "band": "middle" } },
        "maxCandles": 48 }]
    })")});
        // There is no target: the opposite cross is the exit. The long's exitWhen is the same
        // condition as the short's when, and the reverse, so a change to one period has to be made
        // in all four places to keep the two sides mirrored.
        t.push_back({"ema-cross", nlohmann::json::parse(R"({
      "name": "Croisement de moyennes", "market": "ETH", "timeframe": "4h",
      "description": "Suivre la tendance dans les deux sens : entrer au croisement de l'EMA 20 et de l'EMA 50, sortir au croisement inverse.",
      "sizing": { "riskPct": 1 },
      "entries": [
        { "id": "L1", "side": "long",
          "when": [ { "left": { "indicator": "ema", "period": 20 }, "op": "crosses_above", "right": { "indicator": "ema", "period": 50 } } ],
          "stop": { "kind": "atr", "period": 14, "times": 2 },
          "exitWhen": [ { "left": { "indicator": "ema", "period": 20 }, "op": "crosses_below", "right": { "indicator": "ema", "period": 50 } } ] },
        { "id": "S1", "side": "short",
          "when": [ { "left": { "indicator": "ema", "period": 20 }, "op": "crosses_below", "right": { "indicator": "ema", "period": 50 } } ],
          "stop": { "kind": "atr", "period": 14, "times": 2 },
          "exitWhen": [ { "left": { "indicator": "ema", "period": 20 }, "op": "crosses_above", "right": { "indicator": "ema", "period": 50 } } ] } ]
    })")});
        // The ago of 1 matters: a channel that includes the current candle has an upper band at
        // least as high as that candle's close, so the close could never cross above it. The exit
        // on the lower band needs the same shift. The stop has none, because the lowest low
        // including the current candle is still a usable level at or below its close.
        t.push_back({"donchian-breakout", nlohmann::json::parse(R"({
      "name": "Cassure de Donchian", "market": "BTC", "timeframe": "1d",
      "description": "Acheter la cassure du plus haut de 20 jours, protéger sous le plus bas de 10 jours et sortir quand il cède.",
      "sizing": { "riskPct": 1.5 },
      "entries": [{ "id": "E1", "side": "long",
        "when": [ { "left": { "candle": "close" }, "op": "crosses_above", "right": { "indicator": "donchian", "period": 20, "band": "upper", "ago": 1 } } ],
        "stop": { "kind": "level", "level": { "indicator": "donchian", "period": 10, "band": "lower" } },
        "exitWhen": [ { "left": { "candle": "close" }, "op": "crosses_below", "right": { "indicator": "donchian", "period": 10, "band": "lower", "ago": 1 } } ] }]
    })")});
        // The target is the middle band, which moves with each candle, while the stop is a fixed 3
        // percent. Risking 0.75 percent over a 3 percent stop comes to a position of about a
        // quarter of the capital.
        t.push_back({"bollinger-reversion", nlohmann::json::parse(R"({
      "name": "Retour à la moyenne de Bollinger", "market": "SOL", "timeframe": "1h",
      "description": "Acheter une clôture sous la bande basse quand le RSI confirme l'excès, viser la bande médiane.",
      "sizing": { "riskPct": 0.75 },
      "entries": [{ "id": "E1", "side": "long",
        "when": [
          { "left": { "candle": "close" }, "op": "crosses_below", "right": { "indicator": "bollinger", "period": 20, "stdDev": 2, "band": "lower" } },
          { "left": { "indicator": "rsi", "period": 14 }, "op": "<", "right": 35 } ],
        "stop": { "kind": "percent", "percent": 3 },
        "target": { "kind": "line", "line": { "indicator": "bollinger", "period": 20, "stdDev": 2, "band": "middle" } },
        "maxCandles": 24 }]
    })")});
        // The histogram is the MACD line minus its signal line, so crossing above 0 is the moment
        // the first overtakes the second. With the stop at 2 ATR and the target at 2 R, the target
        // lies 4 ATR from the entry.
        t.push_back({"macd-trend", nlohmann::json::parse(R"({
      "name": "MACD dans la tendance", "market": "BTC", "timeframe": "4h",
      "description": "Entrer quand l'histogramme MACD repasse au-dessus de zéro au-dessus de l'EMA 200, viser deux fois le risque.",
      "sizing": { "riskPct": 1 },
      "entries": [{ "id": "E1", "side": "long",
        "when": [
          { "left": { "indicator": "macd", "fast": 12, "slow": 26, "signal": 9, "line": "histogram" }, "op": "crosses_above", "right": 0 },
          { "left": { "candle": "close" }, "op": ">", "right": { "indicator": "ema", "period": 200 } } ],
        "stop": { "kind": "atr", "period": 14, "times": 2 },
        "target": { "kind": "r", "times": 2 } }]
    })")});
        // The trigger puts the entry at the signal candle's high instead of its close, and the
        // stop at its low. An entry at 100 with a stop at 98 gives a 1.5 R target of 103. A narrow
        // candle makes that distance tiny: risking 0.5 percent over a 0.1 percent stop would call
        // for five times the capital, which is where maxLeverage 3 bites.
        t.push_back({"volume-breakout", nlohmann::json::parse(R"({
      "name": "Bougie de volume", "market": "ETH", "timeframe": "1h",
      "description": "Après une bougie haussière au volume double de sa moyenne, acheter le franchissement de son plus haut.",
      "sizing": { "riskPct": 0.5, "maxLeverage": 3 },
      "entries": [{ "id": "E1", "side": "long",
        "when": [
          { "left": { "candle": "volume" }, "op": ">", "right": { "indicator": "volume_sma", "period": 20, "times": 2 } },
          { "left": { "indicator": "change", "period": 1 }, "op": ">", "right": 1.5 } ],
        "trigger": { "direction": "above", "level": { "candle": "high" } },
        "stop": { "kind": "level", "level": { "candle": "low" } },
        "target": { "kind": "r", "times": 1.5 },
        "maxCandles": 12 }]
    })")});
        return t;
    }();
    return list;
}

// The rules are const here, and operator[] on a const JSON object requires the key to exist, so a
// template lacking one of these four keys must not reach this point.
nlohmann::json templateJson(const RulesTemplate& t) {
    return {{"id", t.id},
            {"name", t.rules["name"]},
            {"description", t.rules["description"]},
            {"market", t.rules["market"]},
            {"timeframe", t.rules["timeframe"]},
            {"lines", lines(t.rules)}};
}

}  // namespace tavro::rules

#pragma once
// The simulated agent's understanding: a deterministic reader of French trading descriptions.
// It knows the markets of the directory, candle intervals, the indicators and comparisons of the
// rules format, stops, targets, risk, direction, exits and durations; a phrase of judgement is
// kept as such, and a phrase it cannot turn into a rule is noted as not expressible, never guessed.
// The rules library's own French lines (a template pasted into a message) are read back exactly.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::agent {

// What one element of a description means for the rules.
//  slot: market, timeframe, condition, condition_long, condition_short (a message that buys
//        and sells, each with its conditions), forbid, side, no_side, stop, target, risk,
//        leverage, exit, duration, judgment, unsupported, line
//  value: market code, interval, condition object, {"when": condition, "side": "long" | "short"
//         | ""} (the contrary of what the trader forbids), "long" | "short" | "both" (null when
//         asked), the side excluded, stop or target object ({} for no target), number,
//         {"candles"|"hours"|"days": n}, judgement text, the French line.
struct Finding {
    std::string slot;
    std::string topic;
    std::string words;  // the trader's words, as written
    nlohmann::json value;
    std::string note;
    std::vector<double> read;  // numbers of the words it reads beyond those of its value
};

std::vector<Finding> readDescription(std::string_view text);

// A market code of the directory for a word or code ("btc", "Bitcoin", "xyz:GOLD"); empty if none.
std::string marketCode(std::string_view word);

}  // namespace tavro::agent

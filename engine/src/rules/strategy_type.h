#pragma once
// How much of a method the engine judges alone.
//
// - systematic: no judgement condition anywhere;
// - hybrid: judgement conditions, and at least one entry with a numeric condition, which the engine
//   replays alone while the judgement conditions are left aside;
// - discretionary: no entry has a numeric condition: every entry is a judgement, so the engine
// alone
//   takes no entry.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace tavro::rules {

enum class StrategyType { systematic, hybrid, discretionary };

std::string_view toString(StrategyType type);

// The type of valid rules; nothing when the rules are not valid.
std::optional<StrategyType> strategyType(const nlohmann::json& rules);

// How many judgement conditions valid rules hold (entries and exits): what a backtest leaves aside.
int judgmentCount(const nlohmann::json& rules);

}  // namespace tavro::rules

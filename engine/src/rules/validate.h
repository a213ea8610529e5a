#pragma once
// The validator of the rules format (engine/src/rules/README.md): every issue of a rule set, with
// its path and a French message. Rules with no issue are what the backtester, live runs and the
// French lines may rely on without further checks.
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "rules/issue.h"

namespace tavro::rules {

// Bounds of the format.
inline constexpr int kNameMaxChars = 80;
inline constexpr int kDescriptionMaxChars = 4000;
inline constexpr int kJudgmentMaxChars = 500;
inline constexpr int kMaxEntries = 10;
inline constexpr int kMaxConditions = 12;
inline constexpr int kMaxPeriod = 1000;
inline constexpr int kMaxAgo = 1000;
inline constexpr int kMaxCandlesHeld = 100000;
inline constexpr int kMaxSignificantDigits = 15;
inline constexpr int kMaxDecimals = 10;

std::vector<Issue> validate(const nlohmann::json& rules);

}  // namespace tavro::rules

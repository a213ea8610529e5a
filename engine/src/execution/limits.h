#pragma once
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "execution/execution_types.h"
#include "http/error.h"

namespace tavro::execution {

// The ceiling the engine's code puts on any leverage, whatever the safeguards say.
inline constexpr int hardMaxLeverage = 10;

// The starting proposals, until the user saves their own.
Limits defaultLimits();

// A user-typed amount as the form sends it: a plain positive decimal text within 40 characters,
// 18 digits before the point and 18 after. The French message when it is not.
std::optional<std::string> amountProblem(std::string_view text);
// The amount of such a text, leading zeros dropped ("007" is 7, "0.010" keeps its digits); an
// issue under `key` when it is not one.
std::optional<Decimal> amountOf(std::string_view text, const char* key,
                                std::vector<http::Issue>& issues);

// The whole safeguards from a PUT body; throws 422 with one issue per field otherwise.
Limits readLimits(const nlohmann::json& body);

nlohmann::json limitsJson(const Limits& l);
Limits limitsFromJson(const nlohmann::json& stored);

}  // namespace tavro::execution

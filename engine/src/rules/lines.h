#pragma once
// The French reading of valid rules, one sentence per rule, in a fixed grammar that reads back
// without guessing (engine/src/rules/README.md lists every form). The same rules always give the
// same lines, word for word.
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace tavro::rules {

std::vector<std::string> lines(const nlohmann::json& rules);

}  // namespace tavro::rules

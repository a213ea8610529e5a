#pragma once
// Ready-made strategies the maker offers to start from, each a valid rule set.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavro::rules {

struct RulesTemplate {
    std::string id;
    nlohmann::json rules;
};

const std::vector<RulesTemplate>& templates();

// Shown under the list.
extern const char* const kTemplatesDisclaimer;

// The `RulesTemplate` record: id, name, description, market, timeframe and the French lines.
nlohmann::json templateJson(const RulesTemplate& t);

}  // namespace tavro::rules

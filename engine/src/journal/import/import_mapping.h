#pragma once
// The code's proposed mapping, without AI: a column goes to the field whose label or role its
// header names (folded: no case, no accents), the date column to the entry's date, a column of
// tags to the tags.
#include <nlohmann/json.hpp>
#include <vector>

#include "journal/import/import_plan.h"
#include "journal/journal_model.h"

namespace tavro::journal::import {

// The fields of a template version a column can feed.
std::vector<const TemplateField*> importTargets(const TemplateVersion& version);
nlohmann::json targetsJson(const TemplateVersion& version);

struct Suggestion {
    std::map<std::string, int> mapping;  // field id to column
    std::optional<int> eventColumn, tagsColumn;
    int matched = 0;
};
Suggestion suggestMapping(const std::vector<std::string>& headers, const TemplateVersion& version);
nlohmann::json suggestionJson(const Suggestion& s, const std::string& templateId);

}  // namespace tavro::journal::import

#pragma once
// A query as the client sends it: the view, the filters, the sort and the page, each read
// strictly (422 with `issues` by path) against the user's journal.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "http/error.h"
#include "journal/journal_model.h"

namespace tavro::journal {

struct ViewSpec {
    std::string kind = "chronological";
    std::optional<std::string> categoryId, templateId;
    std::optional<std::string> calendarMode;
    std::int64_t anchorMs = 0;
};

struct CategoryFilter {
    std::string categoryId;
    std::vector<std::optional<std::string>> valueIds;  // nullopt: entries without a value
};

struct FieldCondition {
    std::string fieldId;
    std::string op;
    nlohmann::json value;
    std::string type;  // the field's type, resolved from the user's templates
};

struct Filters {
    std::optional<std::int64_t> fromMs, toMs;
    std::vector<std::string> templateIds;
    std::vector<std::string> statuses{"draft", "saved"};
    std::vector<std::string> sources;
    std::vector<std::string> tags;
    std::vector<CategoryFilter> categories;
    std::optional<std::string> result;
    std::optional<double> rMin, rMax;
    std::vector<StrategyLink> strategies;
    std::string text;
    std::vector<FieldCondition> fields;
};

struct Sort {
    std::string key = "event";  // event | r | created | updated | field
    std::string fieldId;        // for `field:`
    bool descending = true;
};

ViewSpec readViewSpec(const nlohmann::json& v, std::vector<http::Issue>& issues,
                      const std::string& path = "view");
Filters readFilters(const nlohmann::json& f, const JournalShape& shape,
                    std::vector<http::Issue>& issues, const std::string& path = "filters");
Sort readSort(const nlohmann::json& s, const JournalShape& shape, std::vector<http::Issue>& issues,
              const std::string& path = "sort");
// Whether `op` is offered for a field of `type`.
bool operatorFits(const std::string& type, const std::string& op);

}  // namespace tavro::journal

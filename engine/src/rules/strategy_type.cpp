/*
 * Classifies rules by how many of their conditions are judgements. strategyType validates first,
 * then looks for an entry with a numeric condition, and finally uses judgmentCount to part hybrid
 * from systematic.
 */
#include "rules/strategy_type.h"

#include <nlohmann/json.hpp>

#include "rules/validate.h"

namespace tavro::rules {
namespace {

int judgments_in(const nlohmann::json& entry, const char* key) {
    int count = 0;
    // A missing or non-array list counts as zero, so an entry without exitWhen is fine.
    if (const auto list = entry.find(key); list != entry.end() && list->is_array())
        for (const auto& condition : *list) count += condition.contains("judgment") ? 1 : 0;
    return count;
}

}  // namespace

std::string_view toString(StrategyType type) {
    switch (type) {
        case StrategyType::systematic:
            return "systematic";
        case StrategyType::hybrid:
            return "hybrid";
        case StrategyType::discretionary:
            return "discretionary";
    }
    return "systematic";
}

std::optional<StrategyType> strategyType(const nlohmann::json& rules) {
    // Must come first: operator[] on const JSON does not check that a key exists.
    if (!validate(rules).empty()) return std::nullopt;
    bool numeric_entry = false;
    for (const auto& entry : rules["entries"]) {
        const auto& when = entry["when"];
        const int judgments = judgments_in(entry, "when");
        // With 3 conditions and 1 judgement, 1 < 3 marks the entry as numeric. Exits play no part
        // here.
        if (judgments < static_cast<int>(when.size())) numeric_entry = true;
    }
    if (!numeric_entry) return StrategyType::discretionary;
    // A judgement found only in an exit is enough for hybrid.
    return judgmentCount(rules) > 0 ? StrategyType::hybrid : StrategyType::systematic;
}

int judgmentCount(const nlohmann::json& rules) {
    int count = 0;
    if (const auto entries = rules.find("entries"); entries != rules.end() && entries->is_array())
        for (const auto& entry : *entries)
            if (entry.is_object())
                count += judgments_in(entry, "when") + judgments_in(entry, "exitWhen");
    return count;
}

}  // namespace tavro::rules

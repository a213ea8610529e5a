/*
 * Checks how a rule set is classed by the share of human judgment in it, and how many judgments it
 * holds. Each case edits a fresh sample, then compares strategyType and judgmentCount on the same
 * rules; a last test fixes the text of the type names.
 */
#include "rules/strategy_type.h"

#include <gtest/gtest.h>

#include <functional>

#include "sample_rules.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

const json kJudgment = {{"judgment", "Le marché est calme"}};

struct TypeCase {
    const char* what;
    std::function<void(json&)> change;
    // Empty when the rules are invalid and so have no type.
    std::optional<StrategyType> type;
    int judgments;
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.what; }

class TypeRule : public ::testing::TestWithParam<TypeCase> {};

// Both results are checked on the same edited rules, so a right type with a wrong count still
// fails.
TEST_P(TypeRule, ClassifiesTheRules) {
    auto rules = testing::sampleRules();
    GetParam().change(rules);
    EXPECT_EQ(strategyType(rules), GetParam().type) << GetParam().what;
    EXPECT_EQ(judgmentCount(rules), GetParam().judgments) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypeRule,
    ::testing::Values(TypeCase{"numeric only", [](json&) {}, StrategyType::systematic, 0},
                      TypeCase{"judgment beside numbers",
                               [](json& r) { r["entries"][0]["when"].push_back(kJudgment); },
                               StrategyType::hybrid, 1},
                      TypeCase{"judgment in an exit",
                               [](json& r) { r["entries"][0]["exitWhen"].push_back(kJudgment); },
                               StrategyType::hybrid, 1},
                      TypeCase{"one entry of judgment only, another numeric",
                               [](json& r) {
                                   // Entry 0 keeps its numeric conditions, so one entry of pure
                                   // judgment is not enough to leave hybrid.
                                   r["entries"][1]["when"] = json::array({kJudgment, kJudgment});
                               },
                               StrategyType::hybrid, 2},
                      TypeCase{"every entry of judgment only",
                               [](json& r) {
                                   // E1 still has its numeric RSI exit, yet the expected type is
                                   // discretionary: the entry conditions decide here. A judgment
                                   // in an exit does count the other way, as the case above it
                                   // turns a systematic set into a hybrid one.
                                   r["entries"][0]["when"] = json::array({kJudgment});
                                   r["entries"][1]["when"] = json::array({kJudgment});
                               },
                               StrategyType::discretionary, 2},
                      TypeCase{"invalid rules have no type", [](json& r) { r.erase("sizing"); },
                               std::nullopt, 0}));

// These are exact lowercase spellings, so renaming one breaks the test.
TEST(StrategyTypeNames, AreTheEnumerationValues) {
    EXPECT_EQ(toString(StrategyType::systematic), "systematic");
    EXPECT_EQ(toString(StrategyType::hybrid), "hybrid");
    EXPECT_EQ(toString(StrategyType::discretionary), "discretionary");
}

}  // namespace
}  // namespace tavro::rules

/*
 * Checks the table of interval lengths, where an unknown name gives nullopt, and the list of
 * intervals that a set of rules reads.
 */
#include "rules/intervals.h"

#include <gtest/gtest.h>

#include "sample_rules.h"

namespace tavro::rules {
namespace {

TEST(Intervals, KnowTheirLengths) {
    EXPECT_EQ(intervalMs("1m"), 60'000);
    EXPECT_EQ(intervalMs("4h"), 4 * 3'600'000);
    EXPECT_EQ(intervalMs("1w"), 7 * 86'400'000LL);
    EXPECT_EQ(intervalMs("6h"), std::nullopt);
    EXPECT_EQ(knownIntervals().size(), 13u);
}

TEST(Intervals, ReadByRulesAreListedOnceShortestFirst) {
    auto rules = testing::sampleRules();
    EXPECT_EQ(readIntervals(rules), (std::vector<std::string>{"1h", "4h"}));
    // 1d is set before 4h, yet the list follows length, and 4h still appears once.
    rules["entries"][1]["when"][0]["left"]["timeframe"] = "1d";
    rules["entries"][1]["stop"]["level"]["timeframe"] = "4h";
    EXPECT_EQ(readIntervals(rules), (std::vector<std::string>{"1h", "4h", "1d"}));
}

}  // namespace
}  // namespace tavro::rules

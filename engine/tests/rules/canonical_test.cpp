/*
 * Checks that rules get one canonical text and a fingerprint taken from it. canonicalJson sorts
 * keys, drops spaces and gives equal numbers one spelling, and fingerprint is the SHA-256 of that
 * text in 64 hexadecimal digits. Documents that differ only in layout therefore share a
 * fingerprint, while a changed value or a new order of entries gives another.
 */
#include "rules/canonical.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sample_rules.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

TEST(Canonical, SortsKeysAndNormalisesNumbers) {
    EXPECT_EQ(canonicalJson(json::parse(
                  R"({"b": 1.50, "a": [3e1, -0.0, "é\"x"], "c": {"z": null, "y": true}})")),
              R"({"a":[30,0,"é\"x"],"b":1.5,"c":{"y":true,"z":null}})");
}

TEST(Fingerprint, IsTheSha256OfTheCanonicalText) {
    // printf '{"a":[1.5,"x"],"b":1}' | sha256sum
    EXPECT_EQ(fingerprint(json::parse(R"({"b": 1, "a": [1.50, "x"]})")),
              "27edd5497e48a293750749399a10333aae187927cecaf38c5ac50f54bbaa13b7");
}

TEST(Fingerprint, DoesNotDependOnKeyOrderOrNumberSpelling) {
    const auto a = json::parse(
        R"({"name":"R","sizing":{"riskPct":1,"maxLeverage":5},"entries":[{"times":1.5}]})");
    // 5.0 parses as a float and 5 as an integer, so the text has to hide the JSON number type as
    // well as the exponent of 15e-1.
    const auto b = json::parse(
        R"({"entries":[{"times":15e-1}],"sizing":{"maxLeverage":5.0,"riskPct":1.000},"name":"R"})");
    EXPECT_EQ(fingerprint(a), fingerprint(b));
    EXPECT_EQ(fingerprint(testing::sampleRules()),
              fingerprint(json::parse(testing::sampleRules().dump(2))));
}

TEST(Fingerprint, ChangesWithAnyChangeOfTheRules) {
    const auto base = testing::sampleRules();
    const auto print = fingerprint(base);
    EXPECT_EQ(print.size(), 64u);
    // Each change starts again from base, so every inequality is owed to a single edit.
    auto changed = base;
    changed["sizing"]["riskPct"] = 1.01;
    EXPECT_NE(fingerprint(changed), print);
    changed = base;
    changed["entries"][0]["when"][0]["right"] = 31;
    EXPECT_NE(fingerprint(changed), print);
    changed = base;
    std::swap(changed["entries"][0], changed["entries"][1]);  // the order of entries is a rule
    EXPECT_NE(fingerprint(changed), print);
    changed = base;
    changed["name"] = "Rebond RSI ";
    EXPECT_NE(fingerprint(changed), print);
}

}  // namespace
}  // namespace tavro::rules

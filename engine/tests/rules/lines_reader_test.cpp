/*
 * Turns rules into French sentences with lines, reads them back with readLines and expects the
 * same rules. The comparison goes through canonicalJson, so key order and number spelling do not
 * matter. Text that cannot be read must come back as issues that point to the line at fault.
 */
#include "rules/lines_reader.h"

#include <gtest/gtest.h>

#include "rules/canonical.h"
#include "rules/lines.h"
#include "rules/validate.h"
#include "sample_rules.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

// readLines gives back neither name nor description, so they are dropped from the expected side;
// rules is taken by value and the caller keeps its own.
json withoutWords(json rules) {
    rules.erase("name");
    rules.erase("description");
    return rules;
}

void expectRoundTrip(const json& rules) {
    ASSERT_TRUE(validate(rules).empty());
    const auto back = readLines(lines(rules));
    // GoogleTest evaluates the streamed message only on failure, so front() is not called on an
    // empty list.
    EXPECT_TRUE(back.issues.empty())
        << back.issues.front().path << " " << back.issues.front().message;
    EXPECT_EQ(canonicalJson(back.rules), canonicalJson(withoutWords(rules)));
}

TEST(ReadLines, GiveBackTheSampleRules) { expectRoundTrip(testing::sampleRules()); }

TEST(ReadLines, GiveBackEveryOperandAndExitKind) {
    auto rules = testing::sampleRules();
    // A reference into rules, so the edits below land there; adding an entry to the array while it
    // is in use could leave it dangling.
    auto& e = rules["entries"][1];
    e["side"] = "long";
    e["when"].push_back({{"judgment", "Pas d'annonce de la Fed dans l'heure"}});
    e["when"].push_back(
        json::parse(R"({"left":{"indicator":"macd","fast":12,"slow":26,"signal":9,"line":"signal"},
    "op":"<=","right":{"indicator":"macd","fast":12,"slow":26,"signal":9,"line":"macd","timeframe":"1d","ago":2}})"));
    e["when"].push_back(json::parse(
        R"({"left":-1.25,"op":"<","right":{"indicator":"ema","period":9,"source":"low"}})"));
    e["when"].push_back(json::parse(
        R"({"left":{"candle":"volume","ago":1},"op":">","right":{"indicator":"volume_sma","period":20,"times":1.5}})"));
    e["when"].push_back(json::parse(
        R"({"left":{"candle":"open"},"op":"crosses_above","right":{"indicator":"bollinger","period":20,"stdDev":2.5,"band":"lower"}})"));
    e["trigger"] = {{"direction", "above"}, {"level", 65000.5}};
    e["stop"] = {{"kind", "percent"}, {"percent", 2}};
    e["target"] = {{"kind", "level"},
                   {"level", {{"indicator", "ema"}, {"period", 50}, {"times", 1.1}}}};
    e["exitWhen"] = json::array(
        {{{"judgment", "La tendance s'essouffle"}},
         json::parse(
             R"({"left":{"candle":"high"},"op":">","right":{"indicator":"donchian","period":20,"band":"middle"}})")});
    e["maxCandles"] = 1;
    // The limit is optional, and its absence must survive the round trip too.
    rules["sizing"].erase("maxLeverage");
    rules["entries"][0]["stop"] = {{"kind", "level"}, {"level", 58000}};
    rules["entries"][0]["target"] = {{"kind", "percent"}, {"percent", 4}};
    expectRoundTrip(rules);
}

TEST(ReadLines, GiveBackAShortOnAnAtrStop) {
    auto rules = testing::sampleRules();
    rules["entries"][1]["stop"] = {{"kind", "atr"}, {"period", 14}, {"times", 3}};
    rules["entries"][1]["target"] = {
        {"kind", "line"}, {"line", {{"indicator", "sma"}, {"period", 50}, {"timeframe", "4h"}}}};
    expectRoundTrip(rules);
}

TEST(ReadLines, SayWhichLineTheyCannotRead) {
    auto text = lines(testing::sampleRules());
    // This replaces one of the two conditions of E1, so the sentence is reported by its zero-based
    // index and E1 then comes up one short of the count it announced. That last issue concerns the
    // text as a whole, hence the path without an index.
    text[3] = "Condition E1 : le RSI 14 fait n'importe quoi.";
    text.push_back("Stop X9 : 2\u00A0% sous le prix d'entrée.");
    const auto back = readLines(text);
    ASSERT_EQ(back.issues.size(), 3u);
    EXPECT_EQ(back.issues[0].path, "lines[3]");
    EXPECT_EQ(back.issues[1].path, "lines[13]");  // no entry X9
    EXPECT_EQ(back.issues[2],
              (Issue{"lines", "Entrée E1 : 2 condition(s) annoncée(s), 1 lue(s)."}));
}

}  // namespace
}  // namespace tavro::rules

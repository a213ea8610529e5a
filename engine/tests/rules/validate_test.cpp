/*
 * Checks which rule sets validate accepts and, for the others, the path and French message of each
 * issue. Accepted rules give an empty list. A table of single faults covers the format field by
 * field, then further tests cover conditions that can never hold, the order of several issues and
 * the cases where checking stops early. Nearly all start from the sample and change it in place,
 * so they depend on the sample being valid.
 */
#include "rules/validate.h"

#include <gtest/gtest.h>

#include <functional>

#include "sample_rules.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

// The baseline for the rest: if the sample itself raised an issue, the single-fault cases below
// would fail on their count, whatever they test.
TEST(Validate, SampleRulesHaveNoIssue) {
    EXPECT_EQ(validate(testing::sampleRules()), std::vector<Issue>{});
}

// Gathers many accepted forms into one rule set, so a check that grows too strict shows up here as
// an unexpected issue.
TEST(Validate, EveryIndicatorAndKindIsAccepted) {
    auto rules = testing::sampleRules();
    auto& when = rules["entries"][0]["when"];
    // Each operand faces the close, so each must count as comparable with a price, the MACD
    // histogram and the ATR included. The conditions join one entry and must also be able to hold
    // together: with "<=" throughout, a low enough close satisfies them all.
    for (const char* text : {
             R"({"indicator":"ema","period":20,"source":"high"})",
             R"({"indicator":"macd","fast":12,"slow":26,"signal":9,"line":"histogram"})",
             R"({"indicator":"bollinger","period":20,"stdDev":2.5,"band":"lower"})",
             R"({"indicator":"atr","period":14})",
             R"({"indicator":"donchian","period":20,"band":"lower","ago":1})",
             R"({"candle":"open","ago":2,"times":1.02})",
         })
        when.push_back(
            {{"left", {{"candle", "close"}}}, {"op", "<="}, {"right", json::parse(text)}});
    // Volume has no price unit, so it is set against its own average and not against the close as
    // in the loop.
    when.push_back({{"left", {{"candle", "volume"}}},
                    {"op", ">"},
                    {"right", {{"indicator", "volume_sma"}, {"period", 20}}}});
    // Plain apostrophes are fine in a judgment; the guillemets « » are refused, as a case further
    // down shows.
    when.push_back({{"judgment", "Le marché n'est pas dans une annonce de la Fed"}});
    rules["entries"][1]["target"] = {{"kind", "percent"}, {"percent", 3}};
    rules["entries"][1]["stop"] = {{"kind", "percent"}, {"percent", 2}};
    rules["entries"][0]["stop"] = {{"kind", "level"}, {"level", 58000.5}};
    // The prefixed form of a market code, with a lowercase prefix and an uppercase name. The
    // reverse, XYZ:gold, is refused below.
    rules["market"] = "xyz:GOLD";
    EXPECT_EQ(validate(rules), std::vector<Issue>{});
}

// One fault: an edit to the sample, and the single issue it must cause.
struct BadCase {
    const char* what;
    std::function<void(json&)> change;
    // Keys joined by dots, with list positions counted from 0, as in
    // entries[0].when[0].left.period.
    std::string path;
    std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.what; }

class ValidateBad : public ::testing::TestWithParam<BadCase> {};

// Asks for exactly one issue, so a fault that also sets off a second, misleading message fails as
// surely as one that goes unnoticed.
TEST_P(ValidateBad, ReportsThePathAndTheMessage) {
    auto rules = testing::sampleRules();
    GetParam().change(rules);
    const auto issues = validate(rules);
    // Joins all the issues so that a wrong count shows what was reported, not just how many.
    std::string all;
    for (const auto& issue : issues) all += issue.path + " (" + issue.message + ") ";
    // Has to be an ASSERT: the lines below read issues[0], which does not exist when the list is
    // empty.
    ASSERT_EQ(issues.size(), 1u) << GetParam().what << ": " << all;
    EXPECT_EQ(issues[0].path, GetParam().path) << GetParam().what;
    EXPECT_EQ(issues[0].message, GetParam().message) << GetParam().what;
}

// Both helpers return references into r, so assigning through them edits the caller's rules. The
// return type must stay auto&, as plain auto would edit a copy and the rules would remain valid.
auto& entry0(json& r) { return r["entries"][0]; }
// The left operand of E1's first condition, which is the RSI 14 in the sample.
auto& left00(json& r) { return r["entries"][0]["when"][0]["left"]; }

// A fault in one field is reported at that field, even when the field is missing; a fault between
// two values is reported at their parent, so two numbers, or a price against an RSI, point to
// when[0] and not to left or right. Several cases sit just past a bound: 81 letters for a limit of
// 80, 11 decimals for a limit of 10, a stop of exactly 100 %. The 15m timeframe fails only because
// the strategy runs on 1h.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateBad,
    ::testing::Values(
        BadCase{"missing name", [](json& r) { r.erase("name"); }, "name", "Champ obligatoire."},
        BadCase{"blank name", [](json& r) { r["name"] = "  "; }, "name", "Texte vide."},
        BadCase{"name with a line break", [](json& r) { r["name"] = "a\nb"; }, "name",
                "Une seule ligne, sans caractère de contrôle."},
        BadCase{"name too long", [](json& r) { r["name"] = std::string(81, 'a'); }, "name", "80 caractères au plus."},
        BadCase{"80 accented letters fit", [](json& r) {
                  std::string n;
                  // Each é takes two bytes in UTF-8, so the name is 160 bytes long but 80
                  // characters, and it must pass: the limit counts characters.
                  for (int i = 0; i < 80; ++i) n += "é";
                  r["name"] = n;
                  // The shared test wants one issue, so a fault is planted elsewhere. Seeing the
                  // market reported alone proves that the name was accepted.
                  r["market"] = 1;
                }, "market", "Texte attendu."},
        BadCase{"unknown key", [](json& r) { r["colour"] = "red"; }, "colour", "Clé inconnue : « colour »."},
        BadCase{"bad market", [](json& r) { r["market"] = "XYZ:gold"; }, "market",
                "Code de marché attendu, comme BTC ou xyz:GOLD."},
        BadCase{"unknown timeframe", [](json& r) { r["timeframe"] = "6h"; }, "timeframe",
                "Valeur inconnue : « 6h ». Valeurs possibles : 1m, 3m, 5m, 15m, 30m, 1h, 2h, 4h, 8h, 12h, 1d, 3d, 1w."},
        BadCase{"risk of zero", [](json& r) { r["sizing"]["riskPct"] = 0; }, "sizing.riskPct",
                "Doit être supérieur à 0."},
        BadCase{"risk as text", [](json& r) { r["sizing"]["riskPct"] = "1"; }, "sizing.riskPct", "Nombre attendu."},
        BadCase{"risk too precise", [](json& r) { r["sizing"]["riskPct"] = 0.00000000001; }, "sizing.riskPct",
                "Nombre trop précis : 10 décimales au plus."},
        BadCase{"leverage below 1", [](json& r) { r["sizing"]["maxLeverage"] = 0.5; }, "sizing.maxLeverage",
                "Doit valoir au moins 1."},
        BadCase{"no entries", [](json& r) { r["entries"] = json::array(); }, "entries", "Au moins une entrée."},
        BadCase{"duplicate id", [](json& r) { r["entries"][1]["id"] = "E1"; }, "entries[1].id",
                "Identifiant déjà pris par une autre entrée."},
        BadCase{"id with a space", [](json& r) { entry0(r)["id"] = "E 1"; }, "entries[0].id",
                "Identifiant d'entrée : une lettre, puis des lettres, des chiffres, - ou _, 16 caractères au plus."},
        BadCase{"unknown side", [](json& r) { entry0(r)["side"] = "buy"; }, "entries[0].side",
                "Valeur inconnue : « buy ». Valeurs possibles : long, short."},
        BadCase{"empty when", [](json& r) { entry0(r)["when"] = json::array(); }, "entries[0].when",
                "Au moins une condition."},
        BadCase{"unknown operator", [](json& r) { entry0(r)["when"][0]["op"] = "=="; }, "entries[0].when[0].op",
                "Valeur inconnue : « == ». Valeurs possibles : >, >=, <, <=, crosses_above, crosses_below."},
        BadCase{"missing period", [](json& r) { left00(r).erase("period"); }, "entries[0].when[0].left.period",
                "Champ obligatoire."},
        BadCase{"fractional period", [](json& r) { left00(r)["period"] = 14.5; }, "entries[0].when[0].left.period",
                "Nombre entier attendu."},
        BadCase{"rsi of period 1", [](json& r) { left00(r)["period"] = 1; }, "entries[0].when[0].left.period",
                "Nombre entier de 2 à 1000 attendu."},
        BadCase{"unknown indicator", [](json& r) { left00(r)["indicator"] = "vwap"; },
                "entries[0].when[0].left.indicator",
                "Valeur inconnue : « vwap ». Valeurs possibles : sma, ema, rsi, macd, bollinger, atr, donchian, "
                "volume_sma, change."},
        BadCase{"parameter of another indicator", [](json& r) { left00(r)["band"] = "upper"; },
                "entries[0].when[0].left.band", "Clé inconnue : « band »."},
        BadCase{"candle and indicator", [](json& r) { left00(r)["candle"] = "close"; }, "entries[0].when[0].left",
                "Une valeur est un nombre, une donnée de bougie (candle) ou un indicateur (indicator)."},
        BadCase{"shorter timeframe", [](json& r) { left00(r)["timeframe"] = "15m"; },
                "entries[0].when[0].left.timeframe",
                "Une règle lit l'unité de temps de la stratégie ou une plus longue, pas une plus courte."},
        BadCase{"negative ago", [](json& r) { left00(r)["ago"] = -1; }, "entries[0].when[0].left.ago",
                "Nombre entier de 0 à 1000 attendu."},
        BadCase{"two numbers", [](json& r) { entry0(r)["when"][0]["left"] = 20; }, "entries[0].when[0]",
                "Une condition compare au moins une valeur de marché, pas deux nombres."},
        BadCase{"price against RSI", [](json& r) { entry0(r)["when"][0]["right"] = {{"candle", "close"}}; },
                "entries[0].when[0]",
                "Ces deux valeurs ne se comparent pas : une valeur sans unité d'un côté, un prix de l'autre."},
        BadCase{"macd fast not faster",
                [](json& r) {
                  // Assigning the whole object drops the RSI's period, which would otherwise
                  // remain as an unknown key and add a second issue. With fast at 26 and slow at
                  // 12, the order of the two is the one thing wrong.
                  left00(r) = {{"indicator", "macd"}, {"fast", 26}, {"slow", 12}, {"signal", 9}, {"line", "macd"}};
                  entry0(r)["when"][0]["right"] = 0;
                },
                "entries[0].when[0].left.fast", "La moyenne rapide (fast) est plus courte que la lente (slow)."},
        BadCase{"judgment with quotes", [](json& r) { entry0(r)["when"][0] = {{"judgment", "un « bon » jour"}}; },
                "entries[0].when[0].judgment",
                "Sans guillemets « » : les lignes en français les mettent autour du jugement."},
        BadCase{"judgment with another key",
                [](json& r) { entry0(r)["when"][0] = {{"judgment", "calme"}, {"op", ">"}}; },
                "entries[0].when[0].op", "Clé inconnue : « op »."},
        BadCase{"missing stop", [](json& r) { entry0(r).erase("stop"); }, "entries[0].stop", "Champ obligatoire."},
        BadCase{"stop of 100 %", [](json& r) { entry0(r)["stop"] = {{"kind", "percent"}, {"percent", 100}}; },
                "entries[0].stop.percent", "Doit être inférieur à 100."},
        BadCase{"stop level on RSI",
                [](json& r) { entry0(r)["stop"] = {{"kind", "level"}, {"level", {{"indicator", "rsi"}, {"period", 14}}}}; },
                "entries[0].stop.level", "Un niveau est un prix : une valeur sans unité ne convient pas."},
        BadCase{"line target on a number", [](json& r) { entry0(r)["target"] = {{"kind", "line"}, {"line", 100}}; },
                "entries[0].target.line", "Une ligne suivie est une valeur de marché, pas un nombre."},
        BadCase{"target without kind", [](json& r) { entry0(r)["target"] = {{"times", 2}}; }, "entries[0].target.kind",
                "Champ obligatoire."},
        BadCase{"trigger at a negative price",
                [](json& r) { r["entries"][1]["trigger"]["level"] = -5; }, "entries[1].trigger.level",
                "Un prix est supérieur à 0."},
        BadCase{"zero max candles", [](json& r) { entry0(r)["maxCandles"] = 0; }, "entries[0].maxCandles",
                "Nombre entier de 1 à 100000 attendu."},
        BadCase{"exitWhen not an array", [](json& r) { entry0(r)["exitWhen"] = json::object(); },
                "entries[0].exitWhen", "Tableau attendu."}));

// Conditions that can never hold, alone or together in one entry, are refused; conditions that
// look alike but can hold pass.
TEST(Validate, ConditionsThatCanNeverHoldAreRefused) {
    // A list of conditions for E1 and where issues are expected.
    struct Case {
        const char* when;  // the first entry's conditions
        // Empty when the conditions can hold and must pass.
        std::vector<std::string> paths;
    };
    // A channel of 20 covers the candles aged 0 to 19. Its top is thus at least the current high,
    // and the close cannot cross above it; with "ago":1 on the channel, or a close aged 20, the
    // candle lies outside and the condition passes. Bounds depend on strictness: RSI > 100 is
    // refused but RSI >= 100 passes, and "<= 30" with ">= 30" meet at 30 while "<" with ">" never
    // do. A clash between two conditions is reported on the later one, when[1].
    const std::vector<Case> cases = {
        // A candle against its own high or low, and a channel that includes the candle.
        {R"([{"left":{"candle":"close"},"op":"crosses_above","right":{"candle":"high"}}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"candle":"low"},"op":">","right":{"candle":"high"}}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"candle":"high"},"op":"<","right":{"candle":"close"}}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"candle":"close"},"op":"crosses_above","right":{"indicator":"donchian","period":20,"band":"upper"}}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"indicator":"donchian","period":20,"band":"lower"},"op":">","right":{"candle":"low","ago":3}}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"indicator":"bollinger","period":20,"stdDev":2,"band":"lower"},"op":">","right":{"indicator":"bollinger","period":20,"stdDev":2,"band":"upper"}}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"indicator":"sma","period":20},"op":">","right":{"indicator":"sma","period":20}}])",
         {"entries[0].when[0]"}},
        // Values outside what the operand can take.
        {R"([{"left":{"indicator":"rsi","period":14},"op":">","right":100}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"indicator":"rsi","period":14},"op":"crosses_below","right":0}])",
         {"entries[0].when[0]"}},
        {R"([{"left":120,"op":"<","right":{"indicator":"rsi","period":14}}])",
         {"entries[0].when[0]"}},
        {R"([{"left":{"candle":"volume"},"op":"<","right":0}])", {"entries[0].when[0]"}},
        {R"([{"left":{"indicator":"change","period":3},"op":"<","right":-100}])",
         {"entries[0].when[0]"}},
        // Two conditions of one entry that exclude each other.
        {R"([{"left":{"candle":"close"},"op":"<","right":30},{"left":{"candle":"close"},"op":">","right":70}])",
         {"entries[0].when[1]"}},
        {R"([{"left":{"indicator":"rsi","period":14},"op":"crosses_below","right":30},{"left":{"indicator":"rsi","period":14},"op":">=","right":70}])",
         {"entries[0].when[1]"}},
        {R"([{"left":{"indicator":"ema","period":20},"op":">","right":{"indicator":"ema","period":50}},{"left":{"indicator":"ema","period":50},"op":">","right":{"indicator":"ema","period":20}}])",
         {"entries[0].when[1]"}},
        {R"([{"left":{"indicator":"rsi","period":14},"op":"<","right":30},{"left":{"indicator":"rsi","period":14},"op":">","right":30}])",
         {"entries[0].when[1]"}},
        // What can hold passes: a bound reached, the channel before the candle, other periods or
        // intervals, a multiplier, equal values.
        {R"([{"left":{"indicator":"rsi","period":14},"op":">=","right":100}])", {}},
        {R"([{"left":{"indicator":"rsi","period":14},"op":"<=","right":30},{"left":{"indicator":"rsi","period":14},"op":">=","right":30}])",
         {}},
        {R"([{"left":{"candle":"close"},"op":"crosses_above","right":{"indicator":"donchian","period":20,"band":"upper","ago":1}}])",
         {}},
        {R"([{"left":{"candle":"close","ago":20},"op":">","right":{"indicator":"donchian","period":20,"band":"upper"}}])",
         {}},
        {R"([{"left":{"candle":"close"},"op":">","right":{"candle":"high","timeframe":"4h"}}])",
         {}},
        {R"([{"left":{"candle":"close"},"op":">","right":{"candle":"high","times":0.98}}])", {}},
        {R"([{"left":{"indicator":"rsi","period":14},"op":"<","right":30},{"left":{"indicator":"rsi","period":7},"op":">","right":70}])",
         {}},
        {R"([{"left":{"indicator":"macd","fast":12,"slow":26,"signal":9,"line":"macd"},"op":"<","right":0}])",
         {}},
        {R"([{"left":{"candle":"high"},"op":">=","right":{"candle":"close"}}])", {}},
    };
    for (const auto& c : cases) {
        // Adds the conditions to any failure in this round, since the loop runs all the cases
        // inside one test.
        SCOPED_TRACE(c.when);
        auto rules = testing::sampleRules();
        // Replaces the whole list, so the sample's own conditions cannot clash with those of the
        // case.
        rules["entries"][0]["when"] = json::parse(c.when);
        std::vector<std::string> paths;
        for (const auto& issue : validate(rules)) paths.push_back(issue.path);
        // Compares paths alone, as the next test covers the messages. Comparing whole lists
        // catches an extra issue as well as a missing one.
        EXPECT_EQ(paths, c.paths);
    }
}

// Fixes the two kinds of explanation: a condition impossible by itself gets the reason, and a pair
// that clashes gets both conditions quoted.
TEST(Validate, ImpossibleConditionsAreSaidInFrench) {
    auto rules = testing::sampleRules();
    // The first condition fails alone, and the other two exclude each other. The message counts
    // conditions from 1 while the path counts from 0, so the RSI below 30, at when[1], is called
    // "la condition 2" in the issue placed on when[2].
    rules["entries"][0]["when"] = json::parse(
        R"([{"left":{"candle":"close"},"op":"crosses_above","right":{"candle":"high"}},
            {"left":{"indicator":"rsi","period":14},"op":"<","right":30},
            {"left":{"indicator":"rsi","period":14},"op":">","right":70}])");
    // 170 is beyond the RSI's range, which makes the second exit impossible without any help from
    // the first.
    rules["entries"][0]["exitWhen"] = json::parse(
        R"([{"left":{"indicator":"rsi","period":14},"op":"<","right":30},
            {"left":{"indicator":"rsi","period":14},"op":">","right":170}])");
    EXPECT_EQ(validate(rules),
              (std::vector<Issue>{
                  {"entries[0].when[0]",
                   "Cette condition ne peut jamais être vraie (« la clôture passe au-dessus du "
                   "plus haut ») : la clôture n'est jamais au-dessus du plus haut à la même "
                   "clôture."},
                  {"entries[0].when[2]",
                   "Cette condition (« le RSI 14 est au-dessus de 70 ») et la condition 2 (« le "
                   "RSI 14 est sous 30 ») de la même entrée ne sont jamais vraies à la même "
                   "clôture."},
                  // Any exit rule is enough to leave, so only one that never holds is refused.
                  {"entries[0].exitWhen[1]",
                   "Cette condition ne peut jamais être vraie (« le RSI 14 est au-dessus de 170 ») "
                   ": le RSI 14 reste entre 0 et 100."}}));
}

// When the root is not an object there is no field to point to, so the path is empty. The single
// issue also shows that the fields are not then reported as missing one by one.
TEST(Validate, NotAnObject) {
    EXPECT_EQ(validate(json::array()),
              (std::vector<Issue>{{"", "Les règles sont un objet JSON."}}));
}

TEST(Validate, ReportsEveryIssueNotJustTheFirst) {
    auto rules = testing::sampleRules();
    rules.erase("name");
    // Edited before entries[0] but expected after it: issues follow the order of the rules, not
    // that of the edits.
    rules["entries"][1]["side"] = "up";
    // This is the SMA on the right of E1's second condition, so the path must carry both list
    // positions down to a nested operand.
    rules["entries"][0]["when"][1]["right"]["period"] = 0;
    const auto issues = validate(rules);
    std::vector<std::string> paths;
    for (const auto& issue : issues) paths.push_back(issue.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"name", "entries[0].when[1].right.period",
                                               "entries[1].side"}));
}

// Past the limit, the list itself is reported and its entries add nothing more.
TEST(Validate, TooManyEntriesStopsAtTheBound) {
    auto rules = testing::sampleRules();
    // The sample already has 2 entries, so adding kMaxEntries more, 10 according to the message,
    // gives 12 and goes over the bound.
    for (int i = 0; i < kMaxEntries; ++i) {
        // A copy and not a reference: push_back may move the array's elements, and the new id must
        // not overwrite S1's.
        auto extra = rules["entries"][1];
        // Distinct ids, X0, X1 and so on, keep the duplicate id issue out of the result.
        extra["id"] = "X" + std::to_string(i);
        rules["entries"].push_back(extra);
    }
    const auto issues = validate(rules);
    // Guards the issues[0] below and checks that the excess entries are not reported one by one.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0], (Issue{"entries", "10 entrées au plus."}));
}

}  // namespace
}  // namespace tavro::rules

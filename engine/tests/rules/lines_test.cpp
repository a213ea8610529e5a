/*
 * Pins the French wording that rules are turned into, from whole rule sets down to single
 * operands. Two tests pass a rule set through lines and compare the sentences literally, one with
 * the sample as it is, one with its second entry rewritten. The parameterised cases then feed one
 * operand at a time to the phrase helpers, and the last tests cover the unit a bare number takes
 * and the operator phrases. Each test builds its own JSON, so they can run in any order.
 */
#include "rules/lines.h"

#include <gtest/gtest.h>

#include <set>

#include "rules/labels.h"
#include "rules/validate.h"
#include "sample_rules.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

// Comparing the whole vector fixes the order and the count as well as the words: market, sizing,
// then entry by entry. E1 gives 7 lines; S1 gives 4, because it has neither exitWhen nor
// maxCandles and an absent part yields no line.
TEST(Lines, ReadTheSampleRules) {
    EXPECT_EQ(
        lines(testing::sampleRules()),
        (std::vector<std::string>{
            "Marché : BTC en bougies 1h.",
            "Taille : chaque trade risque 1\u00A0% du capital jusqu'au stop, avec un levier de 5 "
            "au plus.",
            "Entrée E1 : achat à l'ouverture suivante quand ses 2 conditions sont vraies à la "
            "clôture.",
            "Condition E1 : le RSI 14 passe sous 30.",
            "Condition E1 : la clôture est au-dessus de la SMA 200 en 4h.",
            "Stop E1 : 1,5 × l'ATR 14 sous le prix d'entrée.",
            "Objectif E1 : suit la bande de Bollinger médiane (20, 2), à chaque clôture.",
            "Sortie E1 : à l'ouverture suivante quand le RSI 14 est au-dessus ou au niveau de 70.",
            "Durée maximale E1 : 48 bougies.",
            "Entrée S1 : vente quand sa condition est vraie à la clôture, puis dès que le prix "
            "atteint ou passe "
            "sous le niveau du plus bas à cette clôture, jusqu'à la clôture suivante.",
            "Condition S1 : la variation de la clôture sur 3 bougies est au-dessus de 4,5\u00A0%.",
            "Stop S1 : au niveau du haut du canal de Donchian 10 à la clôture du signal.",
            "Objectif S1 : 2\u00A0R sous le prix d'entrée.",
        }));
}

// Covers the wordings the sample does not reach by turning the short S1 into a long: achat
// replaces vente, the trigger reads "atteint ou dépasse", and the percent stop falls below the
// entry price.
TEST(Lines, WriteJudgmentsAndTheOtherKindsOfExit) {
    auto rules = testing::sampleRules();
    // A reference, so the edits below land in rules itself; a copy would leave the rendered rules
    // unchanged.
    auto& entry = rules["entries"][1];
    entry["side"] = "long";
    entry["when"].push_back({{"judgment", "Pas d'annonce de la Fed dans l'heure"}});
    entry["trigger"] = {{"direction", "above"}, {"level", 65000}};
    entry["stop"] = {{"kind", "percent"}, {"percent", 2}};
    entry["target"] = {{"kind", "level"},
                       {"level", {{"indicator", "ema"}, {"period", 50}, {"times", 1.1}}}};
    // The explicit json::array keeps this a list holding one object, as nlohmann would otherwise
    // choose between array and object from the shape of the braces.
    entry["exitWhen"] = json::array({{{"judgment", "La tendance s'essouffle"}}});
    // One candle checks the singular "1 bougie", where the sample's 48 gives the plural.
    entry["maxCandles"] = 1;
    // A mistake in the edits above stops the test here, before it could show up as a puzzling
    // difference in wording.
    ASSERT_TRUE(validate(rules).empty());
    const auto all = lines(rules);
    // S1 comes last and now gives 7 lines: the entry, 2 conditions, the stop, the target, the exit
    // and the duration. Adding a part to the entry means changing this 7 too.
    const std::vector<std::string> tail(all.end() - 7, all.end());
    EXPECT_EQ(
        tail,
        (std::vector<std::string>{
            "Entrée S1 : achat quand ses 2 conditions sont vraies à la clôture, puis dès que le "
            "prix "
            "atteint ou dépasse 65000, jusqu'à la clôture suivante.",
            "Condition S1 : la variation de la clôture sur 3 bougies est au-dessus de 4,5\u00A0%.",
            "Condition S1, jugement : « Pas d'annonce de la Fed dans l'heure ».",
            "Stop S1 : 2\u00A0% sous le prix d'entrée.",
            "Objectif S1 : au niveau de 1,1 × l'EMA 50 à la clôture du signal.",
            "Sortie S1, jugement : « La tendance s'essouffle ».",
            "Durée maximale S1 : 1 bougie.",
        }));
}

// One operand, as JSON text, with its wording in three grammatical positions.
struct PhraseCase {
    const char* operand;
    const char* with_article;
    // The form after "de", where "le" contracts: "le volume" becomes "du volume", while "la" and
    // "l'" stay whole, as in "de la SMA 20".
    const char* after_de;
    const char* label;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PhraseCase; without it a failure would print the struct's raw bytes.
void PrintTo(const PhraseCase& c, std::ostream* os) { *os << c.operand; }

class OperandWords : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(OperandWords, NameTheValue) {
    const auto operand = json::parse(GetParam().operand);
    EXPECT_EQ(withArticle(operandPhrase(operand)), GetParam().with_article);
    EXPECT_EQ(afterDe(operandPhrase(operand)), GetParam().after_de);
    EXPECT_EQ(operandLabel(operand), GetParam().label);
}

// The cases mix masculine, feminine and elided nouns. A multiplier goes before the article, so it
// blocks the contraction: "de 0,5 × le RSI 14", not "du". Qualifiers keep a fixed order, the
// timeframe before the age: "EMA 9 en 1d d'il y a 2 bougies".
INSTANTIATE_TEST_SUITE_P(
    Cases, OperandWords,
    ::testing::Values(
        PhraseCase{R"({"candle":"open"})", "l'ouverture", "de l'ouverture", "Ouverture"},
        PhraseCase{R"({"candle":"high","ago":1})", "le plus haut d'il y a 1 bougie",
                   "du plus haut d'il y a 1 bougie", "Plus haut d'il y a 1 bougie"},
        PhraseCase{R"({"candle":"volume"})", "le volume", "du volume", "Volume"},
        PhraseCase{R"({"indicator":"sma","period":20,"source":"low"})", "la SMA 20 des plus bas",
                   "de la SMA 20 des plus bas", "SMA 20 des plus bas"},
        PhraseCase{R"({"indicator":"ema","period":9,"timeframe":"1d","ago":2})",
                   "l'EMA 9 en 1d d'il y a 2 bougies", "de l'EMA 9 en 1d d'il y a 2 bougies",
                   "EMA 9 en 1d d'il y a 2 bougies"},
        PhraseCase{R"({"indicator":"macd","fast":12,"slow":26,"signal":9,"line":"signal"})",
                   "la ligne de signal MACD (12, 26, 9)", "de la ligne de signal MACD (12, 26, 9)",
                   "Ligne de signal MACD (12, 26, 9)"},
        PhraseCase{R"({"indicator":"macd","fast":12,"slow":26,"signal":9,"line":"histogram"})",
                   "l'histogramme MACD (12, 26, 9)", "de l'histogramme MACD (12, 26, 9)",
                   "Histogramme MACD (12, 26, 9)"},
        PhraseCase{R"({"indicator":"bollinger","period":20,"stdDev":2.5,"band":"upper"})",
                   "la bande de Bollinger haute (20, 2,5)",
                   "de la bande de Bollinger haute (20, 2,5)",
                   "Bande de Bollinger haute (20, 2,5)"},
        PhraseCase{R"({"indicator":"donchian","period":20,"band":"lower"})",
                   "le bas du canal de Donchian 20", "du bas du canal de Donchian 20",
                   "Bas du canal de Donchian 20"},
        PhraseCase{R"({"indicator":"volume_sma","period":20})",
                   "la moyenne du volume sur 20 bougies", "de la moyenne du volume sur 20 bougies",
                   "Moyenne du volume sur 20 bougies"},
        PhraseCase{R"({"indicator":"rsi","period":14,"times":0.5})", "0,5 × le RSI 14",
                   "de 0,5 × le RSI 14", "0,5 × RSI 14"},
        PhraseCase{R"(-1.25)", "\u22121,25", "de \u22121,25", "\u22121,25"}));

// The first argument is the operand whose unit is wanted, the second the one it is compared with.
// A bare 2 has no unit of its own: it reads as "%" facing a change and as "price" facing a close.
TEST(OperandUnit, FollowsTheValueABareNumberFaces) {
    const auto change = json::parse(R"({"indicator":"change","period":3})");
    const auto close = json::parse(R"({"candle":"close"})");
    const auto rsi = json::parse(R"({"indicator":"rsi","period":14})");
    EXPECT_EQ(operandUnit(change, json(2)), "%");
    EXPECT_EQ(operandUnit(json(2), change), "%");
    EXPECT_EQ(operandUnit(json(2), close), "price");
    EXPECT_EQ(operandUnit(json(30), rsi), "");
    EXPECT_EQ(operandUnit(json::parse(R"({"candle":"volume"})"), json(1)), "");
}

TEST(OperatorWords, EachOperatorReadsDifferently) {
    std::set<std::string> seen;
    // insert reports false for a phrase already in the set, so two operators sharing one wording
    // fail, with the later operator named.
    for (const char* op : {">", ">=", "<", "<=", "crosses_above", "crosses_below"})
        EXPECT_TRUE(seen.insert(operatorPhrase(op)).second) << op;
}

}  // namespace
}  // namespace tavro::rules

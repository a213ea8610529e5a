/*
 * Builds French wording for operands and conditions out of their JSON. base() picks an article and
 * a noun, suffix() adds the timeframe and the candle offset, and operandPhrase() or operandLabel()
 * applies the multiplier; conditionPhrase() then joins two phrases around a verb. Article and noun
 * stay apart until the end so that "de" can contract with the article. Keys are mostly read
 * without a check, so the rules must have been validated first.
 */
#include "rules/labels.h"

#include <nlohmann/json.hpp>

#include "rules/number_text.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

const std::string kNbsp = "\u00A0";

// The plural starts above 1, as French has it: 1 gives "1 bougie", 2 gives "2 bougies".
std::string candles(const json& count) {
    return french(count) + (count.get<double>() > 1 ? " bougies" : " bougie");
}

std::string text(const json& operand, const char* key) { return operand.value(key, std::string()); }

// The article carries its own spacing ("le " but "l'"), so callers join it to the noun with
// nothing between. afterDe() compares these exact strings; a new article needs a case there too.
// The unnamed cases fall through to a default: close for candles, the middle band, the main MACD
// line, and change for the last indicator.
Phrase base(const json& operand) {
    if (operand.contains("candle")) {
        const auto field = text(operand, "candle");
        if (field == "open") return {"l'", "ouverture"};
        if (field == "high") return {"le ", "plus haut"};
        if (field == "low") return {"le ", "plus bas"};
        if (field == "volume") return {"le ", "volume"};
        return {"la ", "clôture"};
    }
    const auto name = text(operand, "indicator");
    const auto period = operand.contains("period") ? french(operand["period"]) : std::string();
    if (name == "sma" || name == "ema") {
        const auto source = text(operand, "source");
        const std::string of = source == "high"   ? " des plus hauts"
                               : source == "low"  ? " des plus bas"
                               : source == "open" ? " des ouvertures"
                                                  : "";
        return name == "sma" ? Phrase{"la ", "SMA " + period + of}
                             : Phrase{"l'", "EMA " + period + of};
    }
    if (name == "rsi") return {"le ", "RSI " + period};
    if (name == "macd") {
        const auto args = " (" + french(operand["fast"]) + ", " + french(operand["slow"]) + ", " +
                          french(operand["signal"]) + ")";
        const auto line = text(operand, "line");
        if (line == "signal") return {"la ", "ligne de signal MACD" + args};
        if (line == "histogram") return {"l'", "histogramme MACD" + args};
        return {"la ", "ligne MACD" + args};
    }
    if (name == "bollinger") {
        const auto band = text(operand, "band");
        const std::string which = band == "upper" ? "haute" : band == "lower" ? "basse" : "médiane";
        return {"la ", "bande de Bollinger " + which + " (" + period + ", " +
                           french(operand["stdDev"]) + ")"};
    }
    if (name == "atr") return {"l'", "ATR " + period};
    if (name == "donchian") {
        const auto band = text(operand, "band");
        const std::string which = band == "upper" ? "haut" : band == "lower" ? "bas" : "milieu";
        return {"le ", which + " du canal de Donchian " + period};
    }
    if (name == "volume_sma") return {"la ", "moyenne du volume sur " + candles(operand["period"])};
    return {"la ", "variation de la clôture sur " + candles(operand["period"])};
}

std::string suffix(const json& operand) {
    std::string out;
    if (operand.contains("timeframe")) out += " en " + text(operand, "timeframe");
    // An offset of 0 means the current candle and is left unsaid, just like a missing one.
    if (operand.contains("ago") && operand["ago"].get<double>() > 0)
        out += " d'il y a " + candles(operand["ago"]);
    return out;
}

bool percent_operand(const json& operand) {
    // The object test comes first because value(), used by text(), throws on a JSON number.
    return operand.is_object() && text(operand, "indicator") == "change";
}

}  // namespace

std::string french(const json& number) {
    const auto decimal = decimalText(number);
    // A number decimalText() can't render shows as "?" instead of failing the whole sentence.
    return decimal ? frenchNumber(decimal->text) : std::string("?");
}

Phrase operandPhrase(const json& operand, bool percent) {
    if (operand.is_number()) return {"", french(operand) + (percent ? kNbsp + "%" : "")};
    Phrase phrase = base(operand);
    phrase.noun += suffix(operand);
    // The article moves inside the noun and the outer one is left empty, so afterDe() yields "de
    // 1,02 × la SMA 50" and does not contract across the factor.
    if (operand.contains("times"))
        return {"", french(operand["times"]) + " × " + phrase.article + phrase.noun};
    return phrase;
}

std::string withArticle(const Phrase& phrase) { return phrase.article + phrase.noun; }

std::string afterDe(const Phrase& phrase) {
    if (phrase.article == "le ") return "du " + phrase.noun;
    if (phrase.article == "l'") return "de l'" + phrase.noun;
    if (phrase.article == "la ") return "de la " + phrase.noun;
    return "de " + phrase.noun;
}

std::string operandLabel(const json& operand) {
    if (operand.is_number()) return french(operand);
    Phrase phrase = base(operand);
    std::string noun = phrase.noun + suffix(operand);
    // Only a leading ASCII letter is raised, by the 32 that separates the two cases: "clôture"
    // becomes "Clôture". An accented first letter spans several UTF-8 bytes and would be left as
    // it is.
    if (!noun.empty() && noun.front() >= 'a' && noun.front() <= 'z')
        noun.front() = static_cast<char>(noun.front() - 32);
    if (operand.contains("times")) return french(operand["times"]) + " × " + noun;
    return noun;
}

std::string operandUnit(const json& operand, const json& facing) {
    // The recursion goes one level at most: the facing value is not a number here, so the null
    // passed as its own facing is never consulted.
    if (operand.is_number()) return facing.is_number() ? "" : operandUnit(facing, json());
    if (operand.contains("candle")) return text(operand, "candle") == "volume" ? "" : "price";
    const auto name = text(operand, "indicator");
    if (name == "rsi" || name == "volume_sma") return "";
    if (name == "change") return "%";
    return "price";
}

std::string operatorPhrase(const std::string& op) {
    if (op == ">") return "est au-dessus de";
    if (op == ">=") return "est au-dessus ou au niveau de";
    if (op == "<") return "est sous";
    if (op == "<=") return "est sous ou au niveau de";
    if (op == "crosses_above") return "passe au-dessus de";
    if (op == "crosses_below") return "passe sous";
    return op;
}

std::string conditionPhrase(const json& condition) {
    const auto& left = condition["left"];
    const auto& right = condition["right"];
    const auto verb = operatorPhrase(condition.value("op", std::string()));
    // Each side is told whether the other is a percentage: in "change > 5" the 5 gets its % sign
    // from the left operand.
    const auto l = operandPhrase(left, percent_operand(right));
    const auto r = operandPhrase(right, percent_operand(left));
    // A verb ending in " de" loses those three bytes and afterDe() puts the preposition back in
    // its contracted form: "est au-dessus de" with "le RSI 14" reads "est au-dessus du RSI 14".
    // Other verbs, such as "passe sous", take the plain article.
    const bool de = verb.ends_with(" de");
    return withArticle(l) + " " +
           (de ? verb.substr(0, verb.size() - 3) + " " + afterDe(r) : verb + " " + withArticle(r));
}

}  // namespace tavro::rules

/*
 * Writes a rule set as French sentences, one string each, taking the wording of values and
 * conditions from labels. lines() opens with the market and the sizing, then hands each entry to
 * entry_lines(), which appends to the same vector: entry, conditions, stop, then target, exits and
 * maximum duration when present. Required keys are read by operator[] on const JSON, which demands
 * that they exist, so the rules must be valid; saveVersion() validates before calling and stores
 * the result with the version.
 */
#include "rules/lines.h"

#include <nlohmann/json.hpp>

#include "rules/labels.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

const std::string kNbsp = "\u00A0";

std::string conditions_hold(const json& when) {
    // The count is written only in the plural form: one condition gives "sa condition est vraie",
    // three give "ses 3 conditions sont vraies".
    const auto n = when.size();
    return n == 1 ? "quand sa condition est vraie à la clôture"
                  : "quand ses " + std::to_string(n) + " conditions sont vraies à la clôture";
}

// "sous le prix d'entrée" / "au-dessus du prix d'entrée", on the losing or the winning side.
std::string from_entry(bool long_side, bool winning) {
    // The two flags agree for a long's gain and a short's loss, both above the entry price; they
    // differ for a long's loss and a short's gain, both below. A short's stop (false, false)
    // therefore reads "au-dessus".
    return long_side == winning ? "au-dessus du prix d'entrée" : "sous le prix d'entrée";
}

// A plain number is a fixed price. A computed level changes from candle to candle, so the sentence
// adds which close it is read at: "au niveau de la SMA 50 à la clôture du signal".
std::string at_level(const json& level) {
    const auto phrase = operandPhrase(level);
    return level.is_number() ? "au niveau " + afterDe(phrase)
                             : "au niveau " + afterDe(phrase) + " à la clôture du signal";
}

std::string condition_line(const std::string& head, const std::string& id, const json& condition,
                           const std::string& lead) {
    // A judgment is free text, quoted as written; it has no operands to phrase, and the lead is
    // dropped with it.
    if (condition.contains("judgment"))
        return head + " " + id + ", jugement : « " + condition["judgment"].get<std::string>() +
               " ».";
    return head + " " + id + " : " + lead + conditionPhrase(condition) + ".";
}

// Optional parts are looked up with find() and skipped when absent, while the others are read
// directly. The entry's id is repeated in each sentence, so a line still says which entry it
// belongs to when read alone.
void entry_lines(const json& entry, std::vector<std::string>& out) {
    const auto id = entry["id"].get<std::string>();
    const bool long_side = entry["side"] == "long";
    const std::string side = long_side ? "achat" : "vente";
    const auto& when = entry["when"];
    // A trigger changes when the entry happens: the price has to reach the level before the next
    // close. Without one, the entry is at the next open.
    if (const auto trigger = entry.find("trigger"); trigger != entry.end()) {
        const bool above = (*trigger)["direction"] == "above";
        const auto& level = (*trigger)["level"];
        const auto phrase = operandPhrase(level);
        out.push_back("Entrée " + id + " : " + side + " " + conditions_hold(when) +
                      ", puis dès que le prix " +
                      (above ? "atteint ou dépasse " : "atteint ou passe sous ") +
                      (level.is_number() ? withArticle(phrase)
                                         : "le niveau " + afterDe(phrase) + " à cette clôture") +
                      ", jusqu'à la clôture suivante.");
    } else {
        out.push_back("Entrée " + id + " : " + side + " à l'ouverture suivante " +
                      conditions_hold(when) + ".");
    }
    for (const auto& condition : when)
        out.push_back(condition_line("Condition", id, condition, ""));

    // The stop passes false for the winning side and the target passes true, so the same helper
    // puts them on opposite sides of the entry price.
    const auto& stop = entry["stop"];
    const auto stop_kind = stop["kind"].get<std::string>();
    if (stop_kind == "percent")
        out.push_back("Stop " + id + " : " + french(stop["percent"]) + kNbsp + "% " +
                      from_entry(long_side, false) + ".");
    else if (stop_kind == "atr")
        out.push_back("Stop " + id + " : " + french(stop["times"]) + " × l'ATR " +
                      french(stop["period"]) + " " + from_entry(long_side, false) + ".");
    else
        out.push_back("Stop " + id + " : " + at_level(stop["level"]) + ".");

    if (const auto target = entry.find("target"); target != entry.end()) {
        const auto kind = (*target)["kind"].get<std::string>();
        // The kinds "r", "percent" and "level" are named; the last branch takes whatever remains
        // and expects a `line` operand, which the target follows at each close.
        if (kind == "r")
            out.push_back("Objectif " + id + " : " + french((*target)["times"]) + kNbsp + "R " +
                          from_entry(long_side, true) + ".");
        else if (kind == "percent")
            out.push_back("Objectif " + id + " : " + french((*target)["percent"]) + kNbsp + "% " +
                          from_entry(long_side, true) + ".");
        else if (kind == "level")
            out.push_back("Objectif " + id + " : " + at_level((*target)["level"]) + ".");
        else
            out.push_back("Objectif " + id + " : suit " +
                          withArticle(operandPhrase((*target)["line"])) + ", à chaque clôture.");
    }
    // Exit conditions share the layout of entry conditions, but their lead says when the exit
    // takes place.
    if (const auto exits = entry.find("exitWhen"); exits != entry.end())
        for (const auto& condition : *exits)
            out.push_back(condition_line("Sortie", id, condition, "à l'ouverture suivante quand "));
    if (const auto held = entry.find("maxCandles"); held != entry.end())
        out.push_back("Durée maximale " + id + " : " + french(*held) +
                      (held->get<double>() > 1 ? " bougies." : " bougie."));
}

}  // namespace

std::vector<std::string> lines(const json& rules) {
    std::vector<std::string> out;
    out.push_back("Marché : " + rules["market"].get<std::string>() + " en bougies " +
                  rules["timeframe"].get<std::string>() + ".");
    const auto& sizing = rules["sizing"];
    std::string size = "Taille : chaque trade risque " + french(sizing["riskPct"]) + kNbsp +
                       "% du capital jusqu'au stop";
    // The leverage cap is optional, so the full stop is added only after this clause has had its
    // chance to extend the sentence.
    if (sizing.contains("maxLeverage"))
        size += ", avec un levier de " + french(sizing["maxLeverage"]) + " au plus";
    out.push_back(size + ".");
    for (const auto& entry : rules["entries"]) entry_lines(entry, out);
    return out;
}

}  // namespace tavro::rules

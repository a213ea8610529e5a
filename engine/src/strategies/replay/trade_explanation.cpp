/*
 * Builds the French comment on one trade by filling fixed sentences with figures from the journal,
 * without computing the trade again. Small helpers turn numbers, times, operators and exit reasons
 * into words; `conditionsText` tells what was seen at the signal, and `explainTrade` puts the
 * entry, conditions, exit and verdict in order. The prompt is made separately, from the same trade
 * and the rules as text lines.
 */
#include "strategies/replay/trade_explanation.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "rules/lines.h"

namespace tavro::rules::replay {
namespace {

using nlohmann::json;

// The typographic minus sign, not the ASCII hyphen that printf would write; `french` therefore
// formats the absolute value and adds the sign itself.
const std::string kMinus = "\u2212";
const std::string kSpace = "\u00a0";  // before units and %

// `value` in French with `decimals` decimals, "+" in front of a positive one when `sign`.
std::string french(double value, int decimals, bool sign = false) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, std::abs(value));
    std::string digits = buffer;
    for (auto& c : digits)
        if (c == '.') c = ',';
    // Looks at the rounded digits, not the value: -0.001 with two decimals is "0,00", and takes no
    // sign.
    const bool zero = digits.find_first_not_of("0,") == std::string::npos;
    if (value < 0 && !zero) return kMinus + digits;
    if (sign && !zero) return "+" + digits;
    return digits;
}

// A price with the decimals it needs, up to 8, without trailing zeros.
std::string price(double value) {
    auto text = french(value, 8);
    const auto comma = text.find(',');
    if (comma != std::string::npos) {
        // 1250.5 goes from "1250,50000000" to "1250,5"; 1200 is cut to "1200," and then loses its
        // comma. Only text with a comma may be cut this way, or the zeros of the whole part would
        // go too.
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == ',') text.pop_back();
    }
    return text;
}

std::string utc(std::int64_t ms) {
    // Milliseconds are dropped. `gmtime_r` fills the local `tm`, where `gmtime` would use one
    // shared between threads.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%d/%m/%Y à %H:%M", &tm);
    return buffer;
}

std::string operatorWords(const std::string& op) {
    if (op == ">") return "au-dessus de";
    if (op == ">=") return "au-dessus ou au niveau de";
    if (op == "<") return "sous";
    if (op == "<=") return "sous ou au niveau de";
    if (op == "crosses_above") return "passer au-dessus de";
    if (op == "crosses_below") return "passer sous";
    return op;
}

// Null is what the journal writes for a value that was not finite at the signal. The unit picks
// the format: 2.5 gives "+2,50 %" for a percentage, "2,5" for a price and "2,50" for the rest.
std::string operandValue(const json& operand) {
    const auto& value = operand["value"];
    if (!value.is_number()) return "une valeur pas encore lisible";
    const double v = value.get<double>();
    const auto unit = operand["unit"].get<std::string>();
    if (unit == "%") return french(v, 2, true) + kSpace + "%";
    if (unit == "price") return price(v);
    return french(v, 2);
}

// Any reason not listed here reads as the end of the period, so a new exit reason needs its own
// line.
std::string reasonWords(const std::string& reason) {
    if (reason == "stop") return "au stop";
    if (reason == "target") return "à l'objectif";
    if (reason == "exit_rule") return "sur sa règle de sortie";
    if (reason == "time") return "au bout de sa durée maximale";
    return "à la fin de la période";
}

// French keeps the singular for 0 as well as 1, hence `n > 1`.
std::string plural(std::int64_t n, const std::string& word) {
    return std::to_string(n) + " " + word + (n > 1 ? "s" : "");
}

// Mechanical conditions are written one after the other, separated by " ; ", while judgments are
// only counted for the closing sentence. With judgments alone, that sentence is the whole text.
std::string conditionsText(const json& conditions) {
    if (conditions.empty()) return "Aucune condition n'est enregistrée pour cette entrée.";
    std::string numeric, judged;
    int met = 0, missed = 0, judgements = 0;
    for (const auto& c : conditions) {
        if (c["kind"] == "judgment") {
            ++judgements;
            continue;
        }
        const auto& left = c["left"];
        const auto& right = c["right"];
        if (!numeric.empty()) numeric += " ; ";
        numeric += left["label"].get<std::string>() + " valait " + operandValue(left) +
                   ", la règle demandait d'être " + operatorWords(c["op"].get<std::string>()) +
                   " " + right["label"].get<std::string>();
        // The value in brackets is left out when the label already reads the same, as with a level
        // labelled "1200" whose value is printed "1200".
        if (right["value"].is_number() && right["label"] != operandValue(right))
            numeric += " (" + operandValue(right) + ")";
        // A null `holds` gets no verdict in the text and counts neither as met nor as missed.
        if (c["holds"].is_boolean()) {
            const bool holds = c["holds"].get<bool>();
            holds ? ++met : ++missed;
            numeric += holds ? " : vérifiée" : " : non vérifiée";
        }
    }
    std::string out;
    if (!numeric.empty()) out = "À la clôture du signal, " + numeric + ". ";
    if (met > 0 && missed == 0)
        out += "Toutes les conditions chiffrées étaient réunies : c'est ce qui a ouvert le trade.";
    else if (missed > 0)
        out +=
            "Une partie des conditions chiffrées ne tenait pas à cette clôture, selon les "
            "valeurs enregistrées.";
    if (judgements > 0) {
        // The numeric part ends with a space but the verdict sentences do not, so one is added
        // only after a verdict.
        if (!out.empty() && out.back() != ' ') out += " ";
        out += judgements == 1 ? "La condition de jugement n'a pas été évaluée par le moteur : "
                                 "ces chiffres n'en disent rien."
                               : "Les " + std::to_string(judgements) +
                                     " conditions de jugement n'ont pas été évaluées par le "
                                     "moteur : ces chiffres n'en disent rien.";
    }
    return out;
}

}  // namespace

std::string explainTrade(const json& journal, const json& trade) {
    const bool long_ = trade["side"] == "long";
    const double entry = trade["entryPrice"].get<double>();
    const double stop = trade["stop"].get<double>();
    const double r = trade["r"].get<double>();
    // Both the entry and the exit candle count: in at 10 and out at 12 is 3 candles, and a trade
    // closed in its entry candle lasted 1. Both indexes were moved by the same amount in the
    // journal, so the difference is unaffected.
    const auto held =
        trade["exitIndex"].get<std::int64_t>() - trade["entryIndex"].get<std::int64_t>() + 1;

    // The stop's distance is a share of the entry price, whichever side it is on: an entry at 200
    // with a stop at 190 gives "5,00 %".
    std::string text =
        "Trade n° " + std::to_string(trade["n"].get<int>()) + " de « " +
        journal["name"].get<std::string>() + " » sur " + journal["market"].get<std::string>() +
        " en bougies " + journal["timeframe"].get<std::string>() + " : " +
        (long_ ? "un achat" : "une vente") + " ouvert par l'entrée " +
        trade["entryId"].get<std::string>() + " le " + utc(trade["openedAt"].get<std::int64_t>()) +
        " UTC, à " + price(entry) + ", avec un stop à " + price(stop) + " (" +
        french(std::abs(entry - stop) / entry * 100, 2) + kSpace + "% du prix d'entrée)";
    if (trade["targetAtEntry"].is_number())
        text += " et un objectif à " + price(trade["targetAtEntry"].get<double>()) +
                (trade["targetPath"].is_array() ? ", qui suivait ensuite sa ligne" : "");
    text += ".\n\n" + conditionsText(trade["conditions"]) + "\n\n";

    // Results and funding carry their sign, since they can go either way; fees are printed without
    // a plus.
    text += "Il s'est clos " + reasonWords(trade["exitReason"].get<std::string>()) + " le " +
            utc(trade["closedAt"].get<std::int64_t>()) + " UTC, à " +
            price(trade["exitPrice"].get<double>()) + ", après " + plural(held, "bougie") + " : " +
            french(r, 2, true) + kSpace + "R, soit " +
            french(trade["returnPct"].get<double>(), 2, true) + kSpace + "% du capital et " +
            french(trade["net"].get<double>(), 2, true) + kSpace + "$ net (frais " +
            french(trade["fees"].get<double>(), 2) + kSpace + "$, funding " +
            french(trade["funding"].get<double>(), 2, true) + kSpace + "$).";
    if (trade["capped"].get<bool>())
        text += " Le levier maximal a réduit sa taille : il risquait moins que demandé.";
    text += "\n\n";
    const auto reason = trade["exitReason"].get<std::string>();
    // The order of the tests decides the wording. A gain comes before the exit reason, so a trade
    // stopped at 0.4 R is still told as a winner. Then any losing stop gets the stop's sentence,
    // whatever its size, and the last two serve the other exits: -0.4 R lost less than the risk,
    // -1.2 R more.
    if (r >= 1)
        text += "Son gain dépasse le risque pris entre l'entrée et le stop.";
    else if (r > 0)
        text += "Il a fini gagnant, avec un gain plus petit que le risque pris.";
    else if (reason == "stop")
        text +=
            "Il a fini perdant : le prix a atteint le stop, le niveau où les règles "
            "abandonnaient l'idée.";
    else if (r > -1)
        text += "Il a fini perdant, d'une perte plus petite que le risque pris.";
    else
        text += "Il a fini perdant, d'une perte au-delà du risque pris, frais et funding compris.";
    text +=
        " Ce commentaire ne reprend que les chiffres de ce trade ; il ne dit rien des "
        "suivants et n'est pas un conseil.";
    return text;
}

std::string explanationPrompt(const json& journal, const json& trade, const json& rules) {
    json sent = {{"strategy", journal["name"]}, {"rules", rules::lines(rules)}, {"trade", trade}};
    return sent.dump();
}

}  // namespace tavro::rules::replay

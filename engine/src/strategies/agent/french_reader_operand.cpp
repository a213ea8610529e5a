/*
 * Reads one comparable value from folded tokens and writes it as JSON: a plain number, a candle
 * field or an indicator with its settings. The entry point skips little words, takes a number with
 * its percent sign or multiplier, and hands anything else to a branch chosen by the first word.
 * Branches move an index forward as they consume words and numbers, and the result carries the
 * token range it used so that callers can go on after it. Where a branch fills in a usual setting,
 * it can leave a note in French for the trader.
 */
#include "strategies/agent/french_reader_operand.h"

#include "strategies/agent/french_reader_interval.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;

// Besides articles this holds prepositions, possessives and filler nouns, so "la valeur de l'EMA"
// is read from "ema". Words are folded, so "a" covers "à" too.
bool article(string_view w) {
    return oneOf(w, {"le",  "la", "les", "l",   "de",    "du",    "des",    "d",     "un",
                     "une", "a",  "au",  "aux", "sa",    "son",   "ses",    "sur",   "que",
                     "qu",  "ma", "mon", "mes", "celle", "celui", "niveau", "ligne", "valeur"});
}

// i moves past the numbers taken and a closing bracket, and stays put when neither is met, so the
// caller can try another reading from the same token. For "RSI(14)" it enters on "(", takes 14 and
// leaves after ")".
std::vector<json> numbersAfter(const Toks& t, std::size_t& i, std::size_t limit, std::size_t most) {
    std::vector<json> out;
    std::size_t j = i;
    while (j < limit && out.size() < most) {
        if (t[j].number) {
            out.push_back(numberJson(t[j].text));
            i = ++j;
            continue;
        }
        // Little words are skipped before the first number; after it just brackets are, so "de" or
        // "sur" ends the list and stays for the caller.
        if (oneOf(t[j].text, {"(", ")", "a", "de", "sur", "periode", "periodes", "p"}) &&
            (out.empty() || t[j].text == ")" || t[j].text == "(")) {
            ++j;
            if (t[j - 1].text == ")") {
                i = j;
                break;
            }
            continue;
        }
        break;
    }
    // "RSI(14)": the bracket closes with the last number.
    if (!out.empty() && i < limit && t[i].text == ")") ++i;
    return out;
}

namespace {

// The first band word within six tokens decides, and the caller's index is not moved.
std::optional<std::string> bandAround(const Toks& t, std::size_t i, std::size_t limit) {
    for (std::size_t j = i; j < std::min(limit, i + 6); ++j) {
        const auto& w = t[j].text;
        if (oneOf(w, {"haute", "superieure", "sup", "haut"})) return "upper";
        if (oneOf(w, {"basse", "inferieure", "inf", "bas"})) return "lower";
        if (oneOf(w, {"mediane", "milieu", "centrale", "moyenne", "median"})) return "middle";
    }
    return std::nullopt;
}

// "des 20 dernières bougies", "de 10 jours": a look-back length.
std::optional<std::pair<json, std::size_t>> lookBack(const Toks& t, std::size_t i,
                                                     std::size_t limit) {
    std::size_t j = i;
    while (j < limit && oneOf(t[j].text, {"de", "des", "sur", "les", "derniers", "dernieres", "d"}))
        ++j;
    if (j >= limit || !t[j].number) return std::nullopt;
    const auto n = numberJson(t[j].text);
    ++j;
    while (j < limit && oneOf(t[j].text, {"derniers", "dernieres", "precedents", "precedentes"}))
        ++j;
    // Without a unit the number is no look-back: "de 5 %" gives nothing, while "des 20 dernières
    // bougies" gives 20 and the index after "bougies".
    if (j < limit && oneOf(t[j].text, {"bougies", "bougie", "jours", "periodes", "barres",
                                       "chandeliers", "seances"}))
        return std::pair{n, j + 1};
    return std::nullopt;
}

// The order of the branches matters: a plain "moyenne" falls to the simple average, so the
// exponential and volume forms must be tested before it. An unknown first word gives nothing.
std::optional<Operand> objectAt(const Toks& t, std::size_t i, std::size_t limit) {
    const auto& w = t[i].text;
    Operand o;
    o.begin = i;
    std::size_t j = i + 1;
    if (w == "rsi") {
        auto n = numbersAfter(t, j, limit, 1);
        if (n.empty()) o.note = "RSI sur 14 bougies, la période la plus courante.";
        o.value = {{"indicator", "rsi"}, {"period", n.empty() ? json(14) : n[0]}};
    } else if (w == "ema" || w == "mme" ||
               (w == "moyenne" && (is(t, j, "exponentielle") ||
                                   (is(t, j, "mobile") && is(t, j + 1, "exponentielle"))))) {
        while (j < limit && oneOf(t[j].text, {"mobile", "exponentielle"})) ++j;
        auto n = numbersAfter(t, j, limit, 1);
        if (n.empty()) o.note = "Moyenne sur 20 bougies, faute de période dite.";
        o.value = {{"indicator", "ema"}, {"period", n.empty() ? json(20) : n[0]}};
    } else if (w == "moyenne" && (seq(t, j, {"du", "volume"}) || seq(t, j, {"de", "volume"}))) {
        j += 2;
        auto n = numbersAfter(t, j, limit, 1);
        if (n.empty()) {
            // "des 20 dernières bougies" starts with "des", which numbersAfter does not skip, so
            // the look-back reader takes over.
            if (auto lb = lookBack(t, j, limit)) n.push_back(lb->first), j = lb->second;
        }
        if (n.empty()) o.note = "Moyenne du volume sur 20 bougies, faute de période dite.";
        o.value = {{"indicator", "volume_sma"}, {"period", n.empty() ? json(20) : n[0]}};
    } else if (w == "sma" || w == "mm" || w == "mma" || w == "moyenne") {
        while (j < limit && oneOf(t[j].text, {"mobile", "simple", "arithmetique"})) ++j;
        auto n = numbersAfter(t, j, limit, 1);
        if (n.empty()) o.note = "Moyenne sur 20 bougies, faute de période dite.";
        o.value = {{"indicator", "sma"}, {"period", n.empty() ? json(20) : n[0]}};
    } else if (w == "bollinger" || w == "bande" || w == "bandes") {
        // The band is found before the loop below consumes its words. Without one there is no
        // single line to compare with, so nothing is returned.
        const auto band = bandAround(t, j, limit);
        if (!band) return std::nullopt;
        while (j < limit &&
               (oneOf(t[j].text, {"de", "bollinger", "haute", "basse", "mediane", "superieure",
                                  "inferieure", "du", "milieu", "centrale", "moyenne"})))
            ++j;
        auto n = numbersAfter(t, j, limit, 2);
        if (n.size() < 2)
            o.note = n.empty() ? "Bandes de Bollinger (20, 2), les réglages les plus courants."
                               : "Écart de 2 écarts-types, le plus courant.";
        o.value = {{"indicator", "bollinger"},
                   {"period", n.size() > 0 ? n[0] : json(20)},
                   {"stdDev", n.size() > 1 ? n[1] : json(2)},
                   {"band", *band}};
    } else if (w == "macd" || w == "histogramme" || (w == "signal" && !is(t, i + 1, "d"))) {
        // "signal d'achat" does not reach this branch, because a "d" follows "signal". In "MACD
        // signal" the loop below turns the line from macd to signal, while a histogram keeps its
        // line.
        std::string line = w == "macd" ? "macd" : w == "histogramme" ? "histogram" : "signal";
        while (j < limit && oneOf(t[j].text, {"du", "de", "macd", "sa", "ligne", "signal"})) {
            if (t[j].text == "signal" && line == "macd") line = "signal";
            ++j;
        }
        // The three settings count together: "MACD (8, 21)" yields two numbers, so 12, 26 and 9
        // are used and noted.
        auto n = numbersAfter(t, j, limit, 3);
        if (n.size() != 3) o.note = "MACD (12, 26, 9), les réglages les plus courants.";
        o.value = {{"indicator", "macd"},
                   {"fast", n.size() == 3 ? n[0] : json(12)},
                   {"slow", n.size() == 3 ? n[1] : json(26)},
                   {"signal", n.size() == 3 ? n[2] : json(9)},
                   {"line", line}};
    } else if (w == "atr") {
        auto n = numbersAfter(t, j, limit, 1);
        if (n.empty()) o.note = "ATR sur 14 bougies, la période la plus courante.";
        o.value = {{"indicator", "atr"}, {"period", n.empty() ? json(14) : n[0]}};
    } else if (w == "donchian" || (w == "canal" && bandAround(t, j, limit))) {
        // "donchian" with no band word near it means the upper band; "canal" gets here just when
        // such a word is found.
        const auto band = bandAround(t, j, limit).value_or("upper");
        while (j < limit && oneOf(t[j].text, {"de", "donchian", "haut", "bas", "milieu", "du"}))
            ++j;
        auto n = numbersAfter(t, j, limit, 1);
        o.value = {
            {"indicator", "donchian"}, {"period", n.empty() ? json(20) : n[0]}, {"band", band}};
    } else if (w == "variation" || w == "hausse" || w == "baisse") {
        while (j < limit && oneOf(t[j].text, {"de", "la", "cloture", "du", "prix"})) ++j;
        const auto lb = lookBack(t, j, limit);
        // "hausse de 5 %" has no look-back and is refused: 5 is a threshold there, not a length.
        if (!lb) return std::nullopt;
        j = lb->second;
        o.value = {{"indicator", "change"}, {"period", lb->first}};
    } else if (w == "plus" && (is(t, j, "haut") || is(t, j, "bas"))) {
        const bool high = is(t, j, "haut");
        ++j;
        std::size_t named = j;  // "le plus haut de Donchian 20", "du canal de Donchian 20"
        while (named < limit && oneOf(t[named].text, {"de", "du", "canal"})) ++named;
        std::size_t before = j;  // "le plus haut de la bougie précédente"
        while (before < limit && oneOf(t[before].text, {"de", "la", "du"})) ++before;
        // The readings go from the most specific to the barest: a named channel, the previous
        // candle, a look-back, then the extreme of the candle itself. "plus bas de la bougie
        // précédente" gives low with ago 1.
        if (is(t, named, "donchian")) {
            j = named + 1;
            auto n = numbersAfter(t, j, limit, 1);
            if (n.empty()) o.note = "Canal de Donchian sur 20 bougies, faute de période dite.";
            o.value = {{"indicator", "donchian"},
                       {"period", n.empty() ? json(20) : n[0]},
                       {"band", high ? "upper" : "lower"}};
        } else if (seq(t, before, {"bougie", "precedente"}) ||
                   seq(t, before, {"derniere", "bougie"})) {
            o.value = {{"candle", high ? "high" : "low"}, {"ago", 1}};
            j = before + 2;
        } else if (const auto lb = lookBack(t, j, limit)) {
            // The channel before the candle being decided, so a close can break it.
            o.value = {{"indicator", "donchian"},
                       {"period", lb->first},
                       {"band", high ? "upper" : "lower"},
                       {"ago", 1}};
            j = lb->second;
        } else {
            o.value = {{"candle", high ? "high" : "low"}};
        }
    } else if (oneOf(w, {"prix", "cours", "cloture", "close", "bougie"})) {
        o.value = {{"candle", "close"}};
    } else if (oneOf(w, {"ouverture", "open"})) {
        o.value = {{"candle", "open"}};
    } else if (w == "volume") {
        o.value = {{"candle", "volume"}};
    } else {
        return std::nullopt;
    }
    // "… en 4h": read on another interval.
    if (is(t, j, "en") && j + 2 < limit + 1 && j + 1 < t.size() && t[j + 1].number &&
        j + 2 < t.size()) {
        // For "en 4h" the tokens are "en", "4" and "h", and all three are consumed. An empty
        // interval leaves the value and the index as they were.
        const auto tf = intervalOf(std::stod(t[j + 1].text), t[j + 2].text);
        if (!tf.empty()) {
            o.value["timeframe"] = tf;
            j += 3;
        }
    }
    o.end = j;
    return o;
}

}  // namespace

std::optional<Operand> operandAt(const Toks& t, std::size_t i, std::size_t limit) {
    while (i < limit && article(t[i].text)) ++i;
    if (i >= limit) return std::nullopt;
    if (t[i].text == "zero") return Operand{json(0), i, i + 1, false, {}};
    if (t[i].number) {
        Operand o{numberJson(t[i].text), i, i + 1, false, {}};
        if (is(t, i + 1, "%")) {
            o.percent = true;
            o.end = i + 2;
        } else if (i + 1 < limit && (t[i + 1].text == "x" || t[i + 1].text == "fois")) {
            // "1,5 x l'ATR" becomes the ATR object with times 1.5, its range starting at the
            // number. When no object follows, the number is returned alone.
            if (auto inner = operandAt(t, i + 2, limit); inner && inner->value.is_object()) {
                inner->value["times"] = o.value;
                inner->begin = i;
                return inner;
            }
        }
        return o;
    }
    return objectAt(t, i, limit);
}

bool lowerSide(const json& operand) {
    // value() throws on JSON that is not an object, and an operand can be a plain number.
    if (!operand.is_object()) return false;
    return operand.value("band", "") == "lower" || operand.value("candle", "") == "low";
}

bool gapWord(string_view w) {
    return oneOf(w, {"est", "soit", "reste", "se", "trouve", "sont", "clot", "cloture", "ferme",
                     "termine", "qui", "il", "elle"});
}

// True for values that are themselves price levels: candle fields except volume, price averages,
// Bollinger and Donchian lines. RSI, MACD, ATR, change and the volume average give false.
bool priceOperand(const json& v) {
    if (!v.is_object()) return false;
    if (v.contains("candle")) return v["candle"] != "volume";
    return oneOf(v.value("indicator", ""), {"sma", "ema", "bollinger", "donchian"});
}

void indicatorsBetween(const Toks& t, std::size_t from, std::size_t to, std::vector<json>& out) {
    for (std::size_t j = from; j < to; ++j)
        if (const auto o = operandAt(t, j, to);
            o && o->value.is_object() && o->value.contains("indicator")) {
            // Whole objects are compared: "RSI" and "RSI 14" make one entry because the default
            // period is 14, while "RSI 7" is another.
            if (std::find(out.begin(), out.end(), o->value) == out.end()) out.push_back(o->value);
            // The loop adds one, so the scan resumes at the first token after the operand.
            j = o->end - 1;
        }
}

}  // namespace tavro::agent::reader

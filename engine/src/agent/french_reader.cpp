/*
 * Reads a trader's French description into a list of findings, each with a slot, the words it came
 * from, a JSON value and a note. readDescription cuts the text into sentences, parts and then
 * segments of one kind (stop, target, risk, exit or general), and hands each to readPart or
 * readNegated. Both can take comparisons from conditionsIn, and they share a Context that lives
 * for one sentence. After each segment keepOnlyWhatIsRead withdraws readings that left a number or
 * an indicator out. readDirection must run last: it needs all the pieces and inserts a finding
 * that shifts the indices they hold.
 */
#include "agent/french_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "agent/french_text.h"
#include "market/market_directory.h"
#include "rules/intervals.h"
#include "rules/labels.h"

namespace tavro::agent {
namespace {

using nlohmann::json;
using Toks = std::vector<Token>;
using std::string_view;

// The bounds test is part of the comparison, so callers may look ahead of the last token and
// simply get false.
bool is(const Toks& t, std::size_t i, string_view w) { return i < t.size() && t[i].text == w; }

// Exact comparison with no folding. The word lists in this code are lower case and without
// accents, so they match only token texts already in that form.
bool oneOf(string_view w, std::initializer_list<string_view> words) {
    return std::find(words.begin(), words.end(), w) != words.end();
}

bool startsAny(string_view w, std::initializer_list<string_view> stems) {
    for (const auto s : stems)
        if (w.starts_with(s)) return true;
    return false;
}

// How many tokens from `i` spell `words`, or 0.
std::size_t seq(const Toks& t, std::size_t i, std::initializer_list<string_view> words) {
    // The count returned serves both as a yes and as the number of tokens to step over. One
    // missing word gives 0, never a partial length.
    std::size_t k = 0;
    for (const auto w : words) {
        if (!is(t, i + k, w)) return 0;
        ++k;
    }
    return k;
}

// Looks at tokens `b` to `e` - 1 without testing them against the size, so callers clamp `e`. A
// `b` at or past `e` simply gives false.
bool has(const Toks& t, std::size_t b, std::size_t e, std::initializer_list<string_view> words) {
    for (std::size_t i = b; i < e; ++i)
        if (oneOf(t[i].text, words)) return true;
    return false;
}

// Wider than the grammar's articles: it also holds small words and nouns such as "niveau" or
// "valeur" that may stand before a value. operandAt steps over them, and subjectBetween does not
// take them for something being compared.
bool article(string_view w) {
    return oneOf(w, {"le",  "la", "les", "l",   "de",    "du",    "des",    "d",     "un",
                     "une", "a",  "au",  "aux", "sa",    "son",   "ses",    "sur",   "que",
                     "qu",  "ma", "mon", "mes", "celle", "celui", "niveau", "ligne", "valeur"});
}

// Parsing keeps an integer an integer ("14" gives 14, not 14.0). Text that is no JSON number makes
// the parser throw, so call it only on tokens flagged as numbers.
json numberJson(const std::string& text) { return json::parse(text); }

// "(20, 2)", "14", "de 50": the numbers right after `i`, skipping brackets and little words.
std::vector<json> numbersAfter(const Toks& t, std::size_t& i, std::size_t limit, std::size_t most) {
    std::vector<json> out;
    // `j` explores while `i` moves only past a number that was read or a closing bracket. When
    // there is no number, the little words tried on the way stay unread for the caller.
    std::size_t j = i;
    while (j < limit && out.size() < most) {
        if (t[j].number) {
            out.push_back(numberJson(t[j].text));
            i = ++j;
            continue;
        }
        // Little words are skipped only before the first number. When two numbers are allowed, "14
        // sur 50" still stops after 14, because "sur" then starts something else; brackets alone
        // may follow a number.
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
    return out;
}

// Turns a number and its French unit into the interval text of the rules, or into an empty string
// when it is no interval they know.
std::string intervalOf(double n, string_view unit) {
    // Only whole positive counts go on: 1.5 differs from its truncated value 1 and gives an empty
    // result.
    if (n <= 0 || n != static_cast<long>(n)) return {};
    auto v = static_cast<long>(n);
    std::string u;
    if (oneOf(unit, {"m", "min", "mn", "minute", "minutes"}))
        u = "m";
    else if (oneOf(unit, {"h", "heure", "heures", "hr"}))
        u = "h";
    else if (oneOf(unit, {"d", "j", "jour", "jours", "day"}))
        u = "d";
    else if (oneOf(unit, {"w", "semaine", "semaines", "sem"}))
        u = "w";
    else
        return {};
    // Minutes are reduced before hours so that the two steps chain: 1440 minutes become 24h, then
    // 1d. 90 minutes are no multiple of 60 and stay 90m. Without this, two wordings of the same
    // interval would give different texts.
    if (u == "m" && v % 60 == 0) v /= 60, u = "h";
    if (u == "h" && v % 24 == 0) v /= 24, u = "d";
    const auto text = std::to_string(v) + u;
    // The rules library has the last word: a well-formed text it gives no length for is dropped.
    return rules::intervalMs(text) ? text : std::string();
}

// A value that one side of a comparison, a stop or a target may name: either a number, or an
// object describing a candle field or an indicator. `begin` and `end` are token positions, and
// `note` tells the trader which default was used.
struct Operand {
    json value;
    std::size_t begin = 0;
    std::size_t end = 0;  // one past
    // Set for a number followed by "%". Such a number is not accepted as the left side of a
    // comparison, nor as the price level of a stop or target.
    bool percent = false;
    std::string note;
};

// Finds which line of a band or channel is meant from `i` and the five tokens after it, without
// passing `limit`. The first match wins, and no match leaves the choice to the caller.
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
    // Returns the length with the position one past the unit word. "des 20 dernières bougies"
    // steps over "des", reads 20, steps over "dernières" and needs "bougies"; a number with no
    // such unit is not a look-back.
    std::size_t j = i;
    while (j < limit && oneOf(t[j].text, {"de", "des", "sur", "les", "derniers", "dernieres", "d"}))
        ++j;
    if (j >= limit || !t[j].number) return std::nullopt;
    const auto n = numberJson(t[j].text);
    ++j;
    while (j < limit && oneOf(t[j].text, {"derniers", "dernieres", "precedents", "precedentes"}))
        ++j;
    if (j < limit && oneOf(t[j].text, {"bougies", "bougie", "jours", "periodes", "barres",
                                       "chandeliers", "seances"}))
        return std::pair{n, j + 1};
    return std::nullopt;
}

std::optional<Operand> operandAt(const Toks& t, std::size_t i, std::size_t limit);

// Reads the value that starts exactly at token `i`, which must exist. The order of the branches
// matters: "moyenne exponentielle" and "moyenne du volume" are tested before the plain "moyenne"
// that would take them both. A word that starts no known value gives nothing, which lets callers
// try each token in turn.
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
            // Takes "moyenne du volume des 20 dernières bougies": numbersAfter does not step over
            // "des", so the look-back form gets its turn and gives 20.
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
        const auto band = bandAround(t, j, limit);
        // Three lines share this name, so without a word for the band no value is returned rather
        // than an arbitrary one.
        if (!band) return std::nullopt;
        while (j < limit &&
               (oneOf(t[j].text, {"de", "bollinger", "haute", "basse", "mediane", "superieure",
                                  "inferieure", "du", "milieu", "centrale", "moyenne"})))
            ++j;
        auto n = numbersAfter(t, j, limit, 2);
        // Numbers count in order, period then deviation. A single 30 gives (30, 2) with a note for
        // the deviation; no number gives (20, 2).
        if (n.size() < 2)
            o.note = n.empty() ? "Bandes de Bollinger (20, 2), les réglages les plus courants."
                               : "Écart de 2 écarts-types, le plus courant.";
        o.value = {{"indicator", "bollinger"},
                   {"period", n.size() > 0 ? n[0] : json(20)},
                   {"stdDev", n.size() > 1 ? n[1] : json(2)},
                   {"band", *band}};
    } else if (w == "macd" || w == "histogramme" || (w == "signal" && !is(t, i + 1, "d"))) {
        // The word that opens the value picks the line. "signal" followed by "d" is left out
        // above, because "signal d'achat" speaks of an entry and not of this indicator.
        std::string line = w == "macd" ? "macd" : w == "histogramme" ? "histogram" : "signal";
        while (j < limit && oneOf(t[j].text, {"du", "de", "macd", "sa", "ligne", "signal"})) {
            if (t[j].text == "signal" && line == "macd") line = "signal";
            ++j;
        }
        auto n = numbersAfter(t, j, limit, 3);
        // The three settings are taken together or not at all. With "MACD 8 17" the defaults are
        // used, 8 and 17 appear in no finding, and keepOnlyWhatIsRead then turns the piece into a
        // question.
        if (n.size() != 3) o.note = "MACD (12, 26, 9), les réglages les plus courants.";
        o.value = {{"indicator", "macd"},
                   {"fast", n.size() == 3 ? n[0] : json(12)},
                   {"slow", n.size() == 3 ? n[1] : json(26)},
                   {"signal", n.size() == 3 ? n[2] : json(9)},
                   {"line", line}};
    } else if (w == "atr") {
        auto n = numbersAfter(t, j, limit, 1);
        o.value = {{"indicator", "atr"}, {"period", n.empty() ? json(14) : n[0]}};
    } else if (w == "donchian" || (w == "canal" && bandAround(t, j, limit))) {
        // The channel's name is enough here: with no word for the band the upper one is used.
        // "canal" alone, on the other hand, needs such a word to enter this branch.
        const auto band = bandAround(t, j, limit).value_or("upper");
        while (j < limit && oneOf(t[j].text, {"de", "donchian", "haut", "bas", "milieu", "du"}))
            ++j;
        auto n = numbersAfter(t, j, limit, 1);
        o.value = {
            {"indicator", "donchian"}, {"period", n.empty() ? json(20) : n[0]}, {"band", band}};
    } else if (w == "variation" || w == "hausse" || w == "baisse") {
        while (j < limit && oneOf(t[j].text, {"de", "la", "cloture", "du", "prix"})) ++j;
        // "hausse" and "baisse" also end operators such as "croise à la hausse". Only a look-back
        // length makes them a change over candles; otherwise there is no value here.
        const auto lb = lookBack(t, j, limit);
        if (!lb) return std::nullopt;
        j = lb->second;
        o.value = {{"indicator", "change"}, {"period", lb->first}};
    } else if (w == "plus" && (is(t, j, "haut") || is(t, j, "bas"))) {
        // "plus haut" and "plus bas" have four readings, tried in this order: a named Donchian
        // channel, the previous candle, a look-back over several candles, and the candle's own
        // high or low. `named` and `before` only probe ahead, so `j` moves once a reading is
        // chosen.
        const bool high = is(t, j, "haut");
        ++j;
        std::size_t named = j;  // "le plus haut de Donchian 20", "du canal de Donchian 20"
        while (named < limit && oneOf(t[named].text, {"de", "du", "canal"})) ++named;
        std::size_t before = j;  // "le plus haut de la bougie précédente"
        while (before < limit && oneOf(t[before].text, {"de", "la", "du"})) ++before;
        if (is(t, named, "donchian")) {
            j = named + 1;
            auto n = numbersAfter(t, j, limit, 1);
            if (n.empty()) o.note = "Canal de Donchian sur 20 bougies, faute de période dite.";
            o.value = {{"indicator", "donchian"},
                       {"period", n.empty() ? json(20) : n[0]},
                       {"band", high ? "upper" : "lower"}};
        } else if (seq(t, before, {"bougie", "precedente"}) ||
                   seq(t, before, {"derniere", "bougie"})) {
            // `ago` 1 points at the candle before the one being decided; "dernière bougie" is read
            // the same way as "bougie précédente".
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
            // Nothing after the words narrows them, so they mean the high or low of the candle
            // itself.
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
        // An interval that intervalOf refuses leaves `j` in place, so "en 4 …" stays outside the
        // value and can still be read by others.
        const auto tf = intervalOf(std::stod(t[j + 1].text), t[j + 2].text);
        if (!tf.empty()) {
            o.value["timeframe"] = tf;
            j += 3;
        }
    }
    o.end = j;
    return o;
}

// Reads a value at `i` after stepping over articles, so `begin` is the position of the value's own
// first word. It gives a number, a percentage, a multiple of an indicator or candle field, or
// whatever objectAt finds.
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
            // "2 fois la moyenne du volume" becomes the average with `times` 2, starting at the
            // number. When no object follows, the number stands on its own and ends before "fois".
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

// One wording of a comparison. `op` is mostly an operator of the rules, but "crosses", "breaks"
// and "touches" are internal: conditionsIn must resolve or reject them before a condition is
// written.
struct OpPhrase {
    std::initializer_list<string_view> words;
    const char* op;
};

// The first row that matches wins, so a phrase must come before any shorter one that begins it:
// "croise au dessus" before the bare "croise", "casse à la baisse" before "casse". The array has a
// fixed size, which must grow with each row added.
const std::array<OpPhrase, 36> kOperators = {{
    {{"croise", "au", "dessus"}, "crosses_above"},
    {{"croise", "a", "la", "hausse"}, "crosses_above"},
    {{"repasse", "au", "dessus"}, "crosses_above"},
    {{"passe", "au", "dessus"}, "crosses_above"},
    {{"casse", "a", "la", "hausse"}, "crosses_above"},
    {{"franchit"}, "crosses_above"},
    {{"depasse"}, "crosses_above"},
    {{"croise", "en", "dessous"}, "crosses_below"},
    {{"croise", "a", "la", "baisse"}, "crosses_below"},
    {{"croise", "sous"}, "crosses_below"},
    {{"passe", "en", "dessous"}, "crosses_below"},
    {{"repasse", "sous"}, "crosses_below"},
    {{"passe", "sous"}, "crosses_below"},
    {{"casse", "a", "la", "baisse"}, "crosses_below"},
    {{"enfonce"}, "crosses_below"},
    {{"touche"}, "touches"},
    {{"atteint"}, "touches"},
    {{"croise"}, "crosses"},
    {{"casse"}, "breaks"},
    {{"cassure"}, "breaks"},
    {{"franchissement"}, "crosses_above"},
    {{"superieur", "ou", "egal"}, ">="},
    {{"superieure", "ou", "egale"}, ">="},
    {{">="}, ">="},
    {{"inferieur", "ou", "egal"}, "<="},
    {{"inferieure", "ou", "egale"}, "<="},
    {{"<="}, "<="},
    {{"au", "dessus"}, ">"},
    {{"au", "dela"}, ">"},
    {{"plus", "grand", "que"}, ">"},
    {{">"}, ">"},
    {{"en", "dessous"}, "<"},
    {{"sous"}, "<"},
    {{"plus", "petit", "que"}, "<"},
    {{"<"}, "<"},
    {{"moins", "de"}, "<"},
}};

// Returns the operator and the number of tokens it takes. The stems come after the table, so
// "supérieur ou égal" is read as >= there, and "supérieure" alone falls through to > here.
std::optional<std::pair<std::string, std::size_t>> operatorAt(const Toks& t, std::size_t i) {
    for (const auto& p : kOperators)
        if (const auto n = seq(t, i, p.words)) return std::pair{std::string(p.op), n};
    if (i < t.size() && startsAny(t[i].text, {"superieur"}))
        return std::pair{std::string(">"), std::size_t{1}};
    if (i < t.size() && startsAny(t[i].text, {"inferieur"}))
        return std::pair{std::string("<"), std::size_t{1}};
    return std::nullopt;
}

// Tells whether breaking this value means going down. A lower band or a candle's low does; a plain
// number and everything else count as an upper side, so "casse 100" becomes an upward cross.
bool lowerSide(const json& operand) {
    if (!operand.is_object()) return false;
    return operand.value("band", "") == "lower" || operand.value("candle", "") == "low";
}

// Words that may stand between a value and its operator without separating them: in "le RSI est
// sous 30", "est" is stepped over and the RSI remains the left side.
bool gapWord(string_view w) {
    return oneOf(w, {"est", "soit", "reste", "se", "trouve", "sont", "clot", "cloture", "ferme",
                     "termine", "qui", "il", "elle"});
}

// A comparison ready for the rules, with the token range it came from; `end` is one past the last
// token, so callers of span pass `end` - 1.
struct Condition {
    json value;
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string note;
};

// What the parts of one sentence read so far leave to the next: the value a bare threshold speaks
// of ("RSI sous 30, vente au-dessus de 70"), and the indicators named outside any condition
// ("RSI 14 : achat sous 30").
struct Context {
    // Set by a comparison with a number and cleared by one between two values. At most one of
    // `threshold` and `pair` is filled at a time, the one from the latest comparison.
    std::optional<json> threshold;
    std::optional<std::pair<json, json>> pair;  // the two values of the last comparison of two
    // Filled by readPart once the comparisons of a part are read, so a name serves the later parts
    // of the sentence.
    std::vector<json> topics;
};

// Separates what can be written as a rule from what the trader must be asked about: a range in
// `unread` holds an operator and a right side, but its left side or its direction is unknown.
struct Comparisons {
    std::vector<Condition> read;
    std::vector<std::pair<std::size_t, std::size_t>> unread;  // comparisons without a known left side
};

// The vocabulary of direction as a mere filter: these words are never the thing compared. sideOf
// is the one that decides which direction they mean.
bool sideWord(string_view w) {
    return oneOf(w, {"achat", "acheter", "achete", "achetes", "acheteur", "long", "longs", "buy",
                     "vente", "vendre", "vends", "vend", "short", "shorts", "shorter", "shorte",
                     "vendeur", "decouvert", "sell"});
}

// Tells whether a value is on the price scale. Against such a value an unnamed left side can be
// the close; against a volume, an RSI or a bare number it cannot, and the result is false.
bool priceOperand(const json& v) {
    if (!v.is_object()) return false;
    if (v.contains("candle")) return v["candle"] != "volume";
    return oneOf(v.value("indicator", ""), {"sma", "ema", "bollinger", "donchian"});
}

// True when a word between `from` and `to` could be what the trader compares ("le stochastique
// passe sous 20"): then an unnamed left side is not guessed.
bool subjectBetween(const Toks& t, std::size_t from, std::size_t to) {
    // Each word must be explained as harmless: punctuation, an article, a direction, a common
    // word, a known value or a market. The first one that is not, such as "stochastique", makes
    // the answer true. Adding a word to the lists therefore lets more left sides be filled in.
    for (std::size_t j = from; j < to; ++j) {
        const auto& w = t[j].text;
        if (t[j].number || w.empty() || !std::isalpha(static_cast<unsigned char>(w[0])) ||
            article(w) || gapWord(w) || sideWord(w))
            continue;
        if (oneOf(w, {"quand", "si", "lorsque", "des", "je", "j", "on", "ca", "cela", "entre",
                      "entrer", "rentre", "prends", "ouvre", "position", "positions", "en", "et",
                      "ou", "puis", "alors", "aussi", "seulement", "uniquement", "trade", "trades",
                      "h", "m", "d", "w", "min", "minutes", "heures", "jours", "bougies", "ut",
                      "marche", "dans", "sors", "sortir", "sort", "sortie", "coupe", "couper",
                      "revends", "fermer", "solder"}))
            continue;
        if (const auto o = operandAt(t, j, to); o && o->value.is_object() && o->end > j) {
            // Steps over the whole value; the loop's own increment adds the last token, hence - 1.
            j = o->end - 1;
            continue;
        }
        if (!marketCode(w).empty()) continue;
        return true;
    }
    return false;
}

// Indicators named between `from` and `to`.
void indicatorsBetween(const Toks& t, std::size_t from, std::size_t to, std::vector<json>& out) {
    // Appends each indicator once: the caller needs to know whether a single one can be meant, and
    // a repeated "RSI 14" must not look like two.
    for (std::size_t j = from; j < to; ++j)
        if (const auto o = operandAt(t, j, to);
            o && o->value.is_object() && o->value.contains("indicator")) {
            if (std::find(out.begin(), out.end(), o->value) == out.end()) out.push_back(o->value);
            j = o->end - 1;
        }
}

// The channel before the candle being decided, when a price is said to break the current one
// (which holds that candle, so its close can never break it).
void channelBefore(json& condition, std::string& note) {
    // Changes the condition only when a candle value is compared with a Donchian channel and
    // neither side has an `ago`. With "clôture > plus haut du canal 20", the band holds the high
    // of the same candle, which is at least its close, so `ago` 1 is needed for the condition ever
    // to hold.
    auto& right = condition["right"];
    const auto& left = condition["left"];
    const auto op = condition["op"].get<std::string>();
    if (!right.is_object() || right.value("indicator", "") != "donchian" || right.contains("ago") ||
        !left.is_object() || !left.contains("candle") || left.contains("ago"))
        return;
    const auto band = right.value("band", "");
    const bool up = op == "crosses_above" || op == ">";
    const bool down = op == "crosses_below" || op == "<";
    // Only breaking outwards needs the shift, above the upper band or below the lower one. The
    // other combinations can be true with the current channel and stay as they are.
    if (!(band == "upper" && up) && !(band == "lower" && down)) return;
    right["ago"] = 1;
    note += std::string(note.empty() ? "" : " ") + "Le canal des " + right["period"].dump() +
            " bougies d'avant : celui de la bougie la contient, sa clôture ne peut pas le casser.";
}

// Every comparison of a part: "[left] {operator} right". Without a left side, the value is the
// price when the right side is a price, the value of the sentence's threshold when only one can
// be meant, and unknown otherwise.
Comparisons conditionsIn(const Toks& t, std::size_t b, std::size_t e, Context& ctx) {
    // Scans for operators and then looks on both sides of each. `from` marks the first token that
    // no earlier comparison has taken, and `k` jumps behind the right side, so no token serves two
    // comparisons. `ctx` is both read and updated, which makes the order of calls within a
    // sentence matter.
    Comparisons out;
    std::size_t from = b;
    for (std::size_t k = b; k < e; ++k) {
        const auto op = operatorAt(t, k);
        if (!op) continue;
        std::optional<Operand> left;
        // The left side is close before its operator; looking further would only cost time.
        for (std::size_t j = std::max(from, k > 12 ? k - 12 : 0); j < k && !left; ++j) {
            // Values are read with `k` as their limit, so the left side is not meant to run into
            // the operator.
            auto candidate = operandAt(t, j, k);
            if (!candidate) continue;
            std::size_t end = candidate->end;
            while (end < k && gapWord(t[end].text)) ++end;
            // A candidate counts only if it reaches the operator with nothing but gap words in
            // between. The scan goes from left to right, so the earliest start wins and "2 fois la
            // moyenne" is kept whole rather than cut to "moyenne".
            if (end == k && !candidate->percent) left = candidate;
        }
        auto right = operandAt(t, k + op->second, e);
        std::string name = op->first;
        // "vente quand elle croise en dessous": the two values of the comparison just before.
        if (!right && !left && ctx.pair && (name == "crosses_above" || name == "crosses_below") &&
            !subjectBetween(t, from, k)) {
            // Reuses both values of the comparison before and changes only the direction. This
            // needs a crossing with neither side named and no other possible subject in between; a
            // plain "au-dessus" without a value is not completed this way.
            Condition c{{{"left", ctx.pair->first}, {"op", name}, {"right", ctx.pair->second}},
                        k,
                        k + op->second,
                        "Les deux mêmes valeurs que dans ce qui précède."};
            out.read.push_back(std::move(c));
            from = k + op->second;
            // The loop increments `k`, so it resumes exactly at `from`.
            k = from - 1;
            continue;
        }
        if (!right) continue;
        if (name == "crosses") {  // "croise" alone says no direction
            out.unread.emplace_back(k, right->end);
            from = right->end;
            k = right->end - 1;
            continue;
        }
        // A break has no direction of its own: it takes that of the line broken, down for a lower
        // band or a low, up for the rest.
        if (name == "breaks") name = lowerSide(right->value) ? "crosses_below" : "crosses_above";
        if (name == "touches") {
            // The price touching a lower band or level: its low reaches it; an upper one: its
            // high. A middle line says neither.
            const auto band = right->value.is_object() ? right->value.value("band", "") : "";
            if (band != "upper" && band != "lower") {
                out.unread.emplace_back(k, right->end);
                from = right->end;
                k = right->end - 1;
                continue;
            }
            // Turns a touch into an inequality on the candle's extreme. "Le prix touche la bande
            // basse" becomes low <= lower band. Only a missing left side or the close is replaced;
            // another value that was named, such as an open, stays.
            name = band == "lower" ? "<=" : ">=";
            if (!left || left->value == json{{"candle", "close"}})
                left = Operand{{{"candle", band == "lower" ? "low" : "high"}},
                               left ? left->begin : k, k, false, {}};
        }
        // "le volume dépasse sa moyenne": the volume's own average.
        if (left && left->value == json{{"candle", "volume"}} && right->value.is_object() &&
            right->value.value("indicator", "") == "sma" && oneOf(t[k + op->second].text, {"sa", "la", "moyenne"}) &&
            has(t, k + op->second, right->end, {"moyenne"}))
            right->value = {{"indicator", "volume_sma"}, {"period", right->value["period"]}};
        json l;
        std::string carriedNote;
        if (left) {
            l = left->value;
        } else if (!subjectBetween(t, from, k)) {
            if (priceOperand(right->value)) {
                l = {{"candle", "close"}};
            } else if (right->value.is_number()) {
                // Collects what a bare number may refer to: indicators named earlier in the
                // sentence, those just before the operator, and the value of the last threshold.
                // In "RSI sous 30, vente au-dessus de 70" that gives the RSI alone, so 70 is
                // compared with it. With two candidates the left side stays unknown.
                std::vector<json> meant = ctx.topics;
                indicatorsBetween(t, from, k, meant);
                if (ctx.threshold &&
                    std::find(meant.begin(), meant.end(), *ctx.threshold) == meant.end())
                    meant.push_back(*ctx.threshold);
                if (meant.size() == 1) {
                    l = meant.front();
                    carriedNote = "Lu sur la même valeur que ce qui précède dans ta phrase.";
                }
            }
        }
        // An unknown left side is reported as unread. Two numbers compared with each other make no
        // condition and are passed over without a report here; keepOnlyWhatIsRead still sees their
        // tokens.
        if (l.is_null() || (l.is_number() && right->value.is_number())) {
            if (l.is_null()) out.unread.emplace_back(k, right->end);
            from = right->end;
            k = right->end - 1;
            continue;
        }
        Condition c{{{"left", l}, {"op", name}, {"right", right->value}},
                    left ? left->begin : k,
                    right->end,
                    carriedNote};
        // Joins the notes of both sides, so a default used on either one reaches the trader.
        for (const auto* note : {left ? &left->note : nullptr, &right->note})
            if (note && !note->empty()) c.note += (c.note.empty() ? "" : " ") + *note;
        channelBefore(c.value, c.note);
        // Leaves a trace for the next comparison: a threshold on one value allows a later bare
        // number, while two compared values allow a later crossing with no value named. Setting
        // one clears the other, so an older comparison cannot be picked up.
        if (right->value.is_number() && l.is_object()) {
            ctx.threshold = l;
            ctx.pair.reset();
        } else {
            ctx.threshold.reset();
            ctx.pair = std::pair{l, right->value};
        }
        out.read.push_back(std::move(c));
        from = right->end;
        k = right->end - 1;
    }
    return out;
}

// Everyday names mapped to market codes. The left column is compared with a token's text, so it
// must be written as tokens are; the right column is returned as it stands, without a look in the
// directory.
const std::array<std::pair<string_view, string_view>, 18> kMarketAliases = {{
    {"btc", "BTC"},
    {"bitcoin", "BTC"},
    {"eth", "ETH"},
    {"ether", "ETH"},
    {"ethereum", "ETH"},
    {"solana", "SOL"},
    {"xrp", "XRP"},
    {"doge", "DOGE"},
    {"dogecoin", "DOGE"},
    {"avax", "AVAX"},
    {"ltc", "LTC"},
    {"litecoin", "LTC"},
    {"chainlink", "LINK"},
    {"pepe", "kPEPE"},
    {"tesla", "xyz:TSLA"},
    {"nvidia", "xyz:NVDA"},
    {"petrole", "xyz:CL"},
    {"hype", "HYPE"},
}};

// The cast to unsigned char is needed: toupper is undefined for negative values, which the bytes
// of accented letters can be.
std::string upper(string_view s) {
    std::string u(s);
    for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u;
}

// `text` is a view into the description, which must outlive it, and the token offsets in `toks`
// count from the start of `text`. span depends on the two matching.
struct Part {
    string_view text;
    Toks toks;
};

// Appends at the end and leaves the finding's `read` list empty. Callers rely on both: readTarget
// fills the list through out.back(), and readPart notes the index before calling.
void add(std::vector<Finding>& out, std::string slot, std::string topic, std::string words,
         json value, std::string note = {}) {
    out.push_back(
        {std::move(slot), std::move(topic), trimmed(words), std::move(value), std::move(note), {}});
}

// Reports the first market named in the part and stops there. A known market that is no longer
// listed becomes an unsupported finding with the reason, not a market.
void readMarket(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    for (std::size_t i = 0; i < t.size(); ++i) {
        std::string code;
        std::size_t last = i;
        // A prefixed code such as "xyz:GOLD" spans three tokens. They must be written without
        // spaces, so an ordinary colon in a sentence is not taken for one.
        if (i + 2 < t.size() && t[i + 1].text == ":" && t[i + 1].attached && t[i + 2].attached) {
            code = marketCode(span(p.text, t, i, i + 2));
            last = i + 2;
        }
        if (code.empty() && !t[i].number) code = marketCode(span(p.text, t, i, i));
        // "or" is also a common French conjunction, so it means the metal only right after "l", as
        // in "l'or".
        if (code.empty() && t[i].text == "or" && i > 0 && t[i - 1].text == "l") code = "xyz:GOLD";
        if (code.empty()) continue;
        const auto* m = market::findMarket(code);
        if (m && m->delistedMs)
            add(out, "unsupported", "Marché", span(p.text, t, i, last), code,
                code + " n'est plus coté : il a quitté l'annuaire des marchés.");
        else
            add(out, "market", "Marché", span(p.text, t, i, last), code);
        return;
    }
}

// Tells a length of time from a candle interval by the two tokens before the number. "pendant 4h"
// is a duration; in "bougies de 4h" the "de" follows "bougies", is not counted, and the interval
// reading remains possible.
bool durationWordBefore(const Toks& t, std::size_t i) {
    for (std::size_t k = i >= 2 ? i - 2 : 0; k < i; ++k)
        if (oneOf(t[k].text, {"apres", "bout", "pendant", "dans", "max", "maximum", "maximale",
                              "durant", "depuis", "moins", "plus", "de"}) &&
            !(t[k].text == "de" && k > 0 &&
              oneOf(t[k - 1].text, {"bougies", "bougie", "chandeliers", "unite", "temps"})))
            return true;
    return false;
}

// Reads at most one interval from the part. `used` marks the tokens taken by comparisons, so a
// number and its unit inside a condition are not read as the strategy's own interval.
void readTimeframe(const Part& p, const std::vector<bool>& used, std::vector<Finding>& out) {
    const auto& t = p.toks;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (used[i]) continue;
        std::string tf;
        std::size_t first = i, last = i + 1;
        if (t[i].number && !used[i + 1]) {
            // "4h" in one piece is enough by itself unless a duration word comes before it.
            // Written apart, "4 heures" needs an introduction such as "en", "bougies de" or "unité
            // de temps de".
            const bool compact = t[i + 1].attached && t[i + 1].text.size() <= 3;
            const bool introduced =
                i > 0 && oneOf(t[i - 1].text, {"en", "bougies", "bougie", "ut", "chandeliers",
                                               "timeframe", "tf", "graphique"});
            const bool unitOfTime = i > 1 && seq(t, i - 2, {"temps", "de"});
            if ((compact && !durationWordBefore(t, i)) || introduced || unitOfTime ||
                (!durationWordBefore(t, i) && i > 0 && t[i - 1].text == "de" && i > 1 &&
                 oneOf(t[i - 2].text, {"bougies", "chandeliers"})))
                tf = intervalOf(std::stod(t[i].text), t[i + 1].text);
            // Takes the little word into the quoted words, so the trader sees "en 4h" rather than
            // "4h".
            if (!tf.empty() && i > 0 && oneOf(t[i - 1].text, {"en", "ut"})) first = i - 1;
        } else if (!t[i].number && t[i + 1].number && t[i + 1].attached &&
                   oneOf(t[i].text, {"h", "m", "d", "w"})) {
            // The reversed form: "H4" is a letter with a number attached and reads as 4h.
            tf = intervalOf(std::stod(t[i + 1].text), t[i].text);
        }
        if (tf.empty()) continue;
        add(out, "timeframe", "Unité de temps", span(p.text, t, first, last), tf);
        return;
    }
    // Adjectives such as "journalier" are tried only when no interval was written in figures, so
    // the more precise wording wins.
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& w = t[i].text;
        std::string tf;
        if (oneOf(w, {"horaire", "horaires"}))
            tf = "1h";
        else if (oneOf(w, {"journalier", "journaliere", "journalieres", "journaliers", "daily",
                           "quotidien", "quotidienne", "quotidiennes"}))
            tf = "1d";
        else if (oneOf(w, {"hebdo", "hebdomadaire", "hebdomadaires", "weekly"}))
            tf = "1w";
        if (tf.empty()) continue;
        add(out, "timeframe", "Unité de temps", span(p.text, t, i, i), tf);
        return;
    }
}

// `first` and `last` are token positions, both included, unlike the `end` of an operand.
struct Side {
    std::string side;
    std::size_t first = 0, last = 0;
};

// The direction a sentence trades, and the words that say it.
std::optional<Side> sideOf(const Toks& t) {
    // Keeps the places of both directions and the outer bounds of the words. "deux sens" settles
    // the matter at once; otherwise finding both a buying and a selling word gives "both", and the
    // words quoted run from the first to the last of them.
    std::optional<std::size_t> buy, sell, first, last;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& w = t[i].text;
        if (i > 1 && t[i - 1].text == "d" && t[i - 2].text == "prix") continue;  // "prix d'achat"
        if (const auto n = std::max(seq(t, i, {"deux", "sens"}), seq(t, i, {"2", "sens"})))
            return Side{"both", i, i + n - 1};
        const bool isBuy =
            oneOf(w, {"achat", "acheter", "achete", "achetes", "acheteur", "long", "longs", "buy"});
        const bool isSell = oneOf(w, {"vente", "vendre", "vends", "vend", "short", "shorts",
                                      "shorter", "vendeur", "decouvert", "sell"});
        if (!isBuy && !isSell) continue;
        (isBuy ? buy : sell) = i;
        if (!first) first = i;
        last = i;
    }
    if (!first) return std::nullopt;
    return Side{buy && sell ? "both" : buy ? "long" : "short", *first, *last};
}

// Tries three readings in order, each only while `stop` is null: a multiple of the ATR, a
// percentage, then a price level. The order matters, since "2 ATR" also holds a number that the
// level reading would accept. One finding is added in any case; a null value asks the trader where
// the stop is.
void readStop(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    const auto n = t.size();
    json stop;
    for (std::size_t i = 0; i < n && stop.is_null(); ++i) {
        if (t[i].text == "atr") {
            std::size_t j = i + 1;
            const auto period = numbersAfter(t, j, n, 1);
            json times = 1;
            // Walks back from "atr" to the nearest number, the multiplier, while the number after
            // the word is the period: "stop à 2 ATR 14" gives times 2 and period 14. Without a
            // number before it the multiplier is 1.
            for (std::size_t k = i; k-- > 0;)
                if (t[k].number) {
                    times = numberJson(t[k].text);
                    break;
                }
            stop = {{"kind", "atr"},
                    {"period", period.empty() ? json(14) : period[0]},
                    {"times", times}};
        }
    }
    for (std::size_t i = 0; i + 1 < n && stop.is_null(); ++i)
        if (t[i].number && t[i + 1].text == "%")
            stop = {{"kind", "percent"}, {"percent", numberJson(t[i].text)}};
    for (std::size_t i = 0; i < n && stop.is_null(); ++i) {
        if (oneOf(t[i].text, {"stop", "sl", "loss", "invalidation"})) continue;
        // Refuses values that make no level here: multiples, the close and the volume. A band, an
        // average or a candle's low passes.
        if (auto o = operandAt(t, i, n); o && o->value.is_object() && !o->value.contains("times") &&
                                         o->value.value("candle", "") != "close" &&
                                         o->value.value("candle", "") != "volume") {
            o->value.erase("ago");  // a stop is read at the signal's close, that candle included
            stop = {{"kind", "level"}, {"level", o->value}};
        } else if (o && o->value.is_number() && !o->percent)
            stop = {{"kind", "level"}, {"level", o->value}};
    }
    add(out, "stop", "Stop", std::string(p.text), stop,
        stop.is_null() ? "Je n'ai pas compris où tu places ton stop." : "");
}

// Reads multiples of the risk, ratios and percentages first, then a line or a price. The second
// loop would otherwise take the 2 of "2R" for a price. As for the stop, one finding is always
// added, and null means not understood.
void readTarget(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    const auto n = t.size();
    json target;
    std::vector<double> ratio;  // "1:2" reads both numbers
    for (std::size_t i = 0; i + 1 < n && target.is_null(); ++i) {
        if (t[i].number && t[i + 1].text == "r")
            target = {{"kind", "r"}, {"times", numberJson(t[i].text)}};
        else if (t[i].number && seq(t, i + 1, {"fois", "le", "risque"}))
            target = {{"kind", "r"}, {"times", numberJson(t[i].text)}};
        else if (t[i].number && is(t, i + 1, ":") && i + 2 < n && t[i + 2].number) {
            // The ratio is reward over risk: "1:2" gives 2 / 1 = 2, and "2:5" gives 2.5.
            target = {{"kind", "r"},
                      {"times", json(std::stod(t[i + 2].text) / std::stod(t[i].text))}};
            // The value holds only the quotient, so both written numbers are kept apart; otherwise
            // keepOnlyWhatIsRead would find the 1 of "1:2" unexplained and withdraw the target.
            ratio = {std::stod(t[i].text), std::stod(t[i + 2].text)};
        }
        else if (t[i].number && t[i + 1].text == "%")
            target = {{"kind", "percent"}, {"percent", numberJson(t[i].text)}};
    }
    for (std::size_t i = 0; i < n && target.is_null(); ++i) {
        if (oneOf(t[i].text, {"objectif", "cible", "tp", "target", "take", "profit"})) continue;
        auto o = operandAt(t, i, n);
        // An indicator becomes a line the target follows; candle fields are excluded, and a plain
        // number is a fixed price.
        if (o && o->value.is_object() && o->value.value("candle", "") == "")
            target = {{"kind", "line"}, {"line", o->value}};
        else if (o && o->value.is_number() && !o->percent)
            target = {{"kind", "level"}, {"level", o->value}};
    }
    add(out, "target", "Objectif", std::string(p.text), target,
        target.is_null() ? "Je n'ai pas compris ton objectif." : "");
    // Works because add has just appended the target as the last finding.
    out.back().read = ratio;
}

bool readRisk(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    bool found = false;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].number) continue;
        if (t[i + 1].text == "%") {
            // A percentage is a risk only with support around it: a word for the capital among the
            // four tokens after the sign, a risk word anywhere before, or "risque", "trade" or
            // "position" among the three after. Without that it adds nothing.
            const bool capital = has(t, i + 2, std::min(t.size(), i + 6),
                                     {"capital", "compte", "portefeuille", "bankroll"});
            const bool risk =
                has(t, 0, i, {"risque", "risquer", "risk", "risques", "risquant"}) ||
                has(t, i + 2, std::min(t.size(), i + 5), {"risque", "trade", "position"});
            if (capital || risk) {
                add(out, "risk", "Risque", std::string(p.text), numberJson(t[i].text));
                found = true;
            }
        }
    }
    // Leverage is looked for on its own, so one piece can give both a risk and a leverage. The
    // number must be among the three tokens after the word.
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i].text != "levier") continue;
        for (std::size_t j = i + 1; j < std::min(t.size(), i + 4); ++j)
            if (t[j].number) {
                add(out, "leverage", "Levier", std::string(p.text), numberJson(t[j].text));
                return true;
            }
    }
    return found;
}

// Needs a duration word before the number and a known unit right after it. "après 48 heures" gives
// {"hours": 48}; the unit becomes the key, so candles, hours and days are not converted into one
// another.
bool readDuration(const Part& p, std::vector<Finding>& out) {
    const auto& t = p.toks;
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
        if (!t[i].number || !durationWordBefore(t, i)) continue;
        const auto& u = t[i + 1].text;
        std::string unit;
        if (oneOf(u, {"bougies", "bougie", "barres", "chandeliers"}))
            unit = "candles";
        else if (oneOf(u, {"heures", "heure", "h"}))
            unit = "hours";
        else if (oneOf(u, {"jours", "jour", "j"}))
            unit = "days";
        if (unit.empty()) continue;
        add(out, "duration", "Durée maximale", std::string(p.text),
            json{{unit, numberJson(t[i].text)}});
        return true;
    }
    return false;
}

// Words that mark a part as a matter of judgment. They are looked at only after comparisons,
// markets, intervals and directions gave nothing, so a measurable rule that contains one of them
// is still read as a rule.
const std::initializer_list<string_view> kJudgmentWords = {
    "jugement",   "juge",         "avis",       "feeling",    "intuition",   "contexte",  "semble",
    "annonce",    "annonces",     "news",       "actualite",  "actu",        "fed",       "cpi",
    "fomc",       "support",      "supports",   "resistance", "resistances", "structure", "figure",
    "divergence", "confirmation", "chandelier", "sentiment",  "tendance",    "ressens",   "sens",
    "propre",     "accumulation", "liquidite",  "range",      "zone",        "zones",     "biais"};

// Indicators recognised only in order to say that the rules lack them. keepOnlyWhatIsRead uses the
// list too, so a piece that mixes one with a readable condition is questioned as a whole.
const std::initializer_list<string_view> kUnknownIndicators = {
    "ichimoku", "fibonacci", "fibo",    "vwap",    "stochastique", "stoch",
    "obv",      "pivot",     "pivots",  "heikin",  "supertrend",   "parabolic",
    "cci",      "adx",       "keltner", "williams"};

// Words showing that a part is about trading. They separate a rule that was not understood, which
// is reported, from talk that can be passed over in silence.
const std::initializer_list<string_view> kMethodWords = {
    "entre",  "entrer",     "entree", "entrees", "position", "trade",
    "signal", "indicateur", "sortie", "sortir",  "sors"};

std::string judgmentText(std::string words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        // In UTF-8 a French quotation mark takes two bytes: this increment skips one and the
        // loop's the other. They are removed from the text kept as the judgment.
        if (words.compare(i, 2, "«") == 0 || words.compare(i, 2, "»") == 0) {
            ++i;
            continue;
        }
        // Line breaks become spaces, so the judgment stays on one line.
        if (words[i] == '\n' || words[i] == '\r') words[i] = ' ';
        out += words[i];
    }
    out = trimmed(out);
    if (out.size() > 480) out.resize(480);
    return out;
}

enum class Kind { general, stop, target, risk, exit };

// Where a part turns to another element ("je risque 1 % du capital avec un stop à 4 %": a risk,
// then a stop): the kind and the token it starts at.
std::optional<std::pair<Kind, std::size_t>> anchorAt(const Toks& t, std::size_t i) {
    // Token `i` decides the kind, but the position returned may lie before it. In "0,5 % du
    // capital" the word is "capital" and the element starts at the amount.
    const auto& w = t[i].text;
    if (oneOf(w, {"stop", "sl", "invalidation"})) return std::pair{Kind::stop, i};
    if (oneOf(w, {"objectif", "objectifs", "cible", "tp", "target", "vise", "viser", "rr"}) ||
        seq(t, i, {"take", "profit"}) || seq(t, i, {"prise", "de", "profit"}) ||
        seq(t, i, {"prise", "de", "profits"}))
        return std::pair{Kind::target, i};
    if (oneOf(w, {"sors", "sortir", "sortie", "sort", "sortirai", "revends", "revendre", "coupe",
                  "couper", "solder", "fermer"}))
        return std::pair{Kind::exit, i};
    if (w == "levier") return std::pair{Kind::risk, i};
    const bool risk = oneOf(w, {"risque", "risquer", "risk", "risques", "risquant"}) &&
                      !(i >= 2 && seq(t, i - 2, {"fois", "le"}));  // "2 fois le risque": a target
    const bool capital = oneOf(w, {"capital", "compte", "portefeuille", "bankroll"});
    // From here on the word concerns money at stake; up to four tokens before it are searched for
    // a number followed by "%". Failing that, a risk word still starts a risk, while "capital"
    // alone starts nothing.
    if (!risk && !capital) return std::nullopt;
    // "1 % de risque", "0,5 % du capital": the amount comes first.
    for (std::size_t k = i; k-- > (i > 4 ? i - 4 : 0);)
        if (t[k].number && is(t, k + 1, "%")) return std::pair{Kind::risk, k};
    if (capital) return std::nullopt;
    return std::pair{Kind::risk, i};
}

// A run of tokens of one kind, `end` being one past the last.
struct Segment {
    std::size_t begin = 0, end = 0;
    Kind kind = Kind::general;
};

// Cuts a part where its subject changes. In "je risque 1 % du capital avec un stop à 4 %", "je" is
// a lead and stays with the risk, "capital" is the same kind and cuts nothing, and "stop" closes
// the risk and opens the stop. Given at least one token, no segment is empty, which
// readDescription needs when it takes the token at `end` - 1. Only an exit is carried over from
// the part before.
std::vector<Segment> segmentsOf(const Toks& t, Kind carried) {
    std::vector<Segment> out;
    Kind kind = carried == Kind::exit ? Kind::exit : Kind::general;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto a = anchorAt(t, i);
        if (!a || a->first == kind) continue;
        // The amount found by anchorAt can lie before the current segment; clamping keeps segments
        // from overlapping.
        const auto at = std::max(a->second, begin);
        // "Pas d'objectif", "sans levier": the lead belongs to the element it negates.
        const bool lead = kind == Kind::general && std::all_of(t.begin() + static_cast<long>(begin),
                                                              t.begin() + static_cast<long>(at), [](const Token& x) {
            return oneOf(x.text, {"pas", "de", "d", "sans", "aucun", "aucune", "jamais", "ne", "n",
                                  "je", "j", "mets", "met", "place", "un", "une", "le", "la", "l"});
        });
        if (at > begin && !lead) out.push_back({begin, at, kind});
        // A lead keeps `begin` where it was, so "pas d'" joins the target after it and negatedPart
        // can still see the negation.
        if (!lead) begin = at;
        kind = a->first;
    }
    out.push_back({begin, t.size(), kind});
    return out;
}

// Whether a part says what the trader does not do: "ne … pas | jamais | plus | rien", "jamais",
// "pas de", "aucun", "sans que", or "sans" before a direction, a stop, a target or leverage.
// "ne … que" restricts ("je ne trade qu'à l'achat") and negates nothing.
bool negatedPart(const Toks& t) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto& w = t[i].text;
        // These words negate wherever they stand in the piece, even without "ne".
        if (oneOf(w, {"jamais", "aucun", "aucune", "aucuns", "aucunes", "pas", "rien", "ni"}))
            return true;
        // "plus" negates only within four tokens after "ne" or "n", and not in "plus haut" or
        // "plus bas", which name a price.
        if (w == "ne" || w == "n")
            for (std::size_t j = i + 1; j < std::min(t.size(), i + 5); ++j)
                if (t[j].text == "plus" && !is(t, j + 1, "haut") && !is(t, j + 1, "bas"))
                    return true;
        if (w == "sans") {
            std::size_t j = i + 1;
            // Steps over articles to reach what "sans" excludes, but stops at "que" and "qu",
            // which article() also accepts and which make "sans que" a negation.
            while (j < t.size() && article(t[j].text) && t[j].text != "que" && t[j].text != "qu")
                ++j;
            if (j < t.size() &&
                (oneOf(t[j].text, {"que", "qu", "stop", "sl", "objectif", "tp", "cible", "target",
                                   "levier"}) ||
                 sideWord(t[j].text)))
                return true;
        }
    }
    return false;
}

// The spellings that keepOnlyWhatIsRead demands an account of. Each must lead, through
// indicatorOf, to the name used in the JSON values.
const std::initializer_list<string_view> kIndicatorNames = {
    "rsi", "sma", "ema", "mm", "mma", "mme", "macd", "bollinger", "bande", "bandes", "atr",
    "donchian"};

// Brings the spellings of one indicator to the name its value carries, so "MM" in the text and
// "sma" in a finding compare equal. Other words come back unchanged.
std::string indicatorOf(string_view word) {
    if (oneOf(word, {"bande", "bandes"})) return "bollinger";
    if (oneOf(word, {"sma", "mm", "mma"})) return "sma";
    if (oneOf(word, {"ema", "mme"})) return "ema";
    return std::string(word);
}

// Gathers numbers at any depth, so the settings inside a condition count as read just like its
// threshold.
void numbersOf(const json& v, std::vector<double>& out) {
    if (v.is_number()) {
        out.push_back(v.get<double>());
    } else if (v.is_string()) {
        // An interval ("4h") holds its number.
        const auto& text = v.get_ref<const std::string&>();
        std::size_t k = 0;
        while (k < text.size() && std::isdigit(static_cast<unsigned char>(text[k]))) ++k;
        // Takes leading digits only, one to five of them; text that starts with a letter adds
        // nothing.
        if (k > 0 && k < 6) out.push_back(std::stod(text.substr(0, k)));
    } else if (v.is_structured()) {
        for (const auto& x : v) numbersOf(x, out);
    }
}

void indicatorsOf(const json& v, std::vector<std::string>& out) {
    if (!v.is_structured()) return;
    if (v.is_object()) {
        if (v.contains("indicator") && v["indicator"].is_string())
            out.push_back(v["indicator"].get<std::string>());
        // A stop on the ATR carries the name as its `kind` and has no "indicator" key, so it is
        // added by hand.
        if (v.value("kind", "") == "atr") out.push_back("atr");
    }
    for (const auto& x : v) indicatorsOf(x, out);
}

// The numbers and indicator names of a piece that none of its findings accounts for: they are
// named as not understood, and what the piece would have written is not kept, so no rule stands
// on a reading that left something out.
void keepOnlyWhatIsRead(const Part& p, std::vector<Finding>& out, std::size_t before) {
    // Works on the findings from `before` on, those of this piece alone. It first gathers what
    // they account for, then goes through the piece's tokens for numbers and indicators left over.
    std::vector<double> numbers;
    std::vector<std::string> indicators;
    for (auto i = before; i < out.size(); ++i) {
        const auto& f = out[i];
        numbersOf(f.value, numbers);
        indicatorsOf(f.value, indicators);
        numbers.insert(numbers.end(), f.read.begin(), f.read.end());
        // For these slots the quoted words count as well as the value, since the value may be put
        // differently: "60 min" is kept as "1h", whose number is 1, and the 60 is only found in
        // the words.
        if (oneOf(f.slot, {"timeframe", "duration", "judgment", "unsupported", "market"}))
            for (const auto& tok : tokenize(f.words)) {
                if (tok.number) numbers.push_back(std::stod(tok.text));
                indicators.push_back(indicatorOf(tok.text));
            }
    }
    std::vector<std::string> missed;
    for (const auto& tok : p.toks) {
        // Numbers are compared by value, not by place, so one finding that holds 20 accounts for
        // each 20 in the piece.
        const bool number = tok.number && std::find(numbers.begin(), numbers.end(),
                                                    std::stod(tok.text)) == numbers.end();
        const bool indicator =
            (oneOf(tok.text, kIndicatorNames) &&
             std::find(indicators.begin(), indicators.end(), indicatorOf(tok.text)) ==
                 indicators.end()) ||
            (oneOf(tok.text, kUnknownIndicators) &&
             std::find(indicators.begin(), indicators.end(), tok.text) == indicators.end());
        if (!number && !indicator) continue;
        const auto words = "« " + std::string(p.text.substr(tok.begin, tok.end - tok.begin)) + " »";
        if (std::find(missed.begin(), missed.end(), words) == missed.end()) missed.push_back(words);
    }
    if (missed.empty()) return;
    // The market and the interval survive, as they stand on their own. Conditions, stops, targets
    // and the rest are dropped, and the question takes their place ahead of what is kept.
    std::vector<Finding> kept;
    for (auto i = before; i < out.size(); ++i)
        if (oneOf(out[i].slot, {"market", "timeframe"})) kept.push_back(std::move(out[i]));
    // Removes all the findings of the piece, including the ones just moved from. Indices held on
    // them are stale afterwards, which is why readDescription filters its condition list.
    out.resize(before);
    std::string list;
    for (std::size_t i = 0; i < missed.size(); ++i)
        list += (i == 0 ? "" : i + 1 == missed.size() ? " et " : ", ") + missed[i];
    add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr,
        "Je n'ai pas compris ce que " + list +
            (missed.size() > 1 ? " veulent" : " veut") +
            " dire ici : je n'en écris aucune règle, redis-le autrement.");
    for (auto& f : kept) out.push_back(std::move(f));
}

// What one piece of a sentence gave, for the direction read over the whole message.
struct PieceRead {
    std::size_t sentence = 0;
    bool general = false;
    bool negated = false;
    int sides = 0;  // 1 buy, 2 sell, as said (not negated)
    // Positions in the shared list of findings, valid only until something is inserted before
    // them.
    std::vector<std::size_t> conditions;  // indices of its condition findings
    // Byte offsets in the whole description, not token positions.
    std::size_t sideBegin = 0, sideEnd = 0;
};

// The directions are bits, 1 for buying and 2 for selling, so that joining pieces with | gives 3
// for both.
int sidesOf(const Side& s) { return s.side == "long" ? 1 : s.side == "short" ? 2 : 3; }

// Gives the exact contrary of an inequality: forbidding RSI > 70 requires RSI <= 70, with the
// equal case on the right side. Another operator, a crossing for one, makes `at` throw, so
// readNegated filters those out first.
json complement(const json& condition) {
    static const std::map<std::string, std::string> ops = {
        {">", "<="}, {">=", "<"}, {"<", ">="}, {"<=", ">"}};
    json c = condition;
    c["op"] = ops.at(condition["op"].get<std::string>());
    return c;
}

void unsupported(std::vector<Finding>& out, const Part& p, const std::string& note) {
    add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr, note);
}

// A negated piece: a condition forbids (the entry takes its contrary), a direction alone is
// excluded; anything else is said, never turned into a positive rule.
void readNegated(const Part& p, Kind kind, Context& ctx, std::vector<Finding>& out) {
    const auto& t = p.toks;
    // The other kinds answer and return at once; only a general piece goes on to comparisons and
    // directions.
    switch (kind) {
        case Kind::stop:
            unsupported(out, p,
                        "Chaque trade a un stop dans les règles du moteur : dis-moi où tu le "
                        "places.");
            return;
        case Kind::target:
            // An empty object means that the trader wants no target, whereas the null of
            // readTarget means that the target was not understood.
            add(out, "target", "Objectif", std::string(p.text), json::object(),
                "Pas d'objectif : le trade sort par son stop, ses sorties ou sa durée.");
            return;
        case Kind::risk:
            // "Sans levier" is a leverage of 1. With a number in the piece it is unclear what is
            // refused, so the trader is asked instead.
            if (has(t, 0, t.size(), {"levier"}) && !std::any_of(t.begin(), t.end(), [](auto& x) {
                    return x.number;
                }))
                add(out, "leverage", "Levier", std::string(p.text), 1,
                    "Sans levier : la position vaut au plus ton capital.");
            else
                unsupported(out, p,
                            "Tu dis ce que tu ne risques pas : je te demande ce que tu risques.");
            return;
        case Kind::exit:
            unsupported(out, p,
                        "Je sais écrire quand tu sors, pas quand tu ne sors pas : dis-le "
                        "autrement.");
            return;
        case Kind::general:
            break;
    }
    const auto found = conditionsIn(t, 0, t.size(), ctx);
    const auto side = sideOf(t);
    if (!found.read.empty() || !found.unread.empty()) {
        const auto& c = found.read.empty() ? json() : found.read.front().value;
        // Only one fully read inequality can be turned round. The contrary of two conditions
        // together would be an "or", which an entry cannot hold, and a crossing has no contrary
        // among the operators.
        if (found.read.size() != 1 || !found.unread.empty() ||
            c["op"].get<std::string>().starts_with("crosses")) {
            unsupported(out, p,
                        "Je ne sais pas écrire cette interdiction en règle : dis-moi plutôt "
                        "quand tu entres.");
            return;
        }
        // Ties the ban to the direction named in the piece: "je n'achète pas si le RSI dépasse…"
        // reads as a crossing and is refused above, but with "RSI > 70" the entry to buy gets RSI
        // <= 70. An empty side means that no single direction was named.
        const std::string owner = side && side->side != "both" ? side->side : "";
        const auto contrary = complement(c);
        add(out, "forbid", "Interdiction", std::string(p.text),
            json{{"when", contrary}, {"side", owner}},
            "Tu l'interdis : j'ajoute la condition contraire, « " +
                rules::conditionPhrase(contrary) + " », à tes entrées" +
                (owner == "long" ? " à l'achat" : owner == "short" ? " à la vente" : "") + "." +
                (found.read.front().note.empty() ? "" : " " + found.read.front().note));
        return;
    }
    if (side) {
        if (side->side == "both") {
            unsupported(out, p, "Tu exclus les deux sens : dans quel sens entres-tu ?");
            return;
        }
        add(out, "no_side", "Sens", span(p.text, t, side->first, side->last), side->side,
            side->side == "short" ? "Tu exclus la vente : pas d'entrée à découvert."
                                  : "Tu exclus l'achat : pas d'entrée à l'achat.");
        return;
    }
    if (has(t, 0, t.size(), kJudgmentWords)) {
        add(out, "judgment", "Jugement", std::string(p.text), judgmentText(std::string(p.text)));
        return;
    }
    // The market goes into a scratch list and is used only to see that one was named; a refused
    // market must not end up as the chosen one.
    std::vector<Finding> market;
    readMarket(p, market);
    if (has(t, 0, t.size(), kMethodWords) || !market.empty())
        unsupported(out, p,
                    "Tu dis ce que tu ne fais pas : je ne l'écris pas en règle, dis-moi ce que "
                    "tu fais.");
}

// Reads a piece that negates nothing. Stops, targets and risks go to their own readers, exits and
// general pieces are handled here. `info` receives the positions of the entry conditions, which
// readDirection later shares out between buying and selling.
void readPart(const Part& p, Kind kind, Context& ctx, std::vector<Finding>& out, PieceRead& info) {
    const auto& t = p.toks;
    const auto before = out.size();
    switch (kind) {
        case Kind::stop:
            readStop(p, out);
            return;
        case Kind::target:
            readTarget(p, out);
            return;
        case Kind::risk:
            readRisk(p, out);
            return;
        case Kind::exit: {
            // A time limit comes first: "je sors après 10 bougies" is a duration and needs no
            // comparison.
            if (readDuration(p, out)) return;
            const auto found = conditionsIn(t, 0, t.size(), ctx);
            for (auto& c : found.read)
                add(out, "exit", "Sortie", span(p.text, t, c.begin, c.end - 1), c.value, c.note);
            if (!found.unread.empty()) {
                // One comparison that cannot be read withdraws the exits already added for this
                // piece, so no half of an exit rule is kept.
                out.resize(before);
                unsupported(out, p,
                            "Je ne sais pas de quelle valeur parle cette sortie : dis-la (le RSI "
                            "14, la clôture…).");
                return;
            }
            // An exit that names an indicator without comparing it, as in "je sors à la SMA 20",
            // becomes a target on that line.
            if (out.size() == before)
                for (std::size_t i = 0; i < t.size(); ++i)
                    if (auto o = operandAt(t, i, t.size());
                        o && o->value.is_object() && o->value.contains("indicator")) {
                        add(out, "target", "Objectif", std::string(p.text),
                            json{{"kind", "line"}, {"line", o->value}});
                        return;
                    }
            if (out.size() == before)
                add(out, "unsupported", "Sortie", std::string(p.text), nullptr,
                    "Je ne sais pas encore traduire cette sortie en règle chiffrée.");
            return;
        }
        case Kind::general:
            break;
    }
    readMarket(p, out);
    std::vector<bool> used(t.size(), false);
    const auto found = conditionsIn(t, 0, t.size(), ctx);
    // "RSI sous 30 ou sous la bande basse": one entry holds conditions that are all true.
    bool either = false;
    // An "ou" outside every condition joins alternatives. One inside a condition's range belongs
    // to its operator, as in "supérieur ou égal", and is ignored.
    if (!found.read.empty())
        for (std::size_t i = 0; i < t.size() && !either; ++i)
            either = t[i].text == "ou" &&
                     std::none_of(found.read.begin(), found.read.end(), [&](const Condition& c) {
                         return i >= c.begin && i < c.end;
                     });
    if (either) {
        unsupported(out, p,
                    "Une entrée demande que toutes ses conditions soient vraies : pour « ou », "
                    "dis chaque cas dans sa propre phrase.");
    } else {
        for (auto& c : found.read) {
            // Marks the condition's tokens so that readTimeframe and the search for topics below
            // leave them alone.
            for (auto k = c.begin; k < c.end; ++k) used[k] = true;
            // Must come before add: the size at this moment is the index the finding will get.
            info.conditions.push_back(out.size());
            add(out, "condition", "Condition d'entrée", span(p.text, t, c.begin, c.end - 1),
                c.value, c.note);
        }
    }
    for (const auto& [k, end] : found.unread) {
        for (auto j = k; j < end; ++j) used[j] = true;
        add(out, "unsupported", "Hors des règles", span(p.text, t, k, end - 1), nullptr,
            "Je ne sais pas de quelle valeur tu parles ici : dis-la (le RSI 14, la clôture…).");
    }
    // Indicators named outside any comparison become topics for the parts that follow in the same
    // sentence: after "RSI 14 : ", an "achat sous 30" can be read on that RSI.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!used[i])
            if (const auto o = operandAt(t, i, t.size());
                o && o->value.is_object() && o->value.contains("indicator")) {
                ctx.topics.push_back(o->value);
                i = o->end - 1;
            }
    const bool numeric = !found.read.empty() || !found.unread.empty() || either;
    readTimeframe(p, used, out);
    // Without a comparison a length such as "pendant 10 jours" can be the maximum duration; next
    // to one, it is not tried.
    if (!numeric) readDuration(p, out);
    if (sideOf(t)) return;  // the direction is read over the whole message
    // The fallbacks below are for pieces that gave nothing. Their order goes from precise to
    // vague: an indicator the rules lack, then a judgment, then words of method. A piece with none
    // of these leaves no finding.
    if (numeric || out.size() > before) return;
    for (const auto& tok : t)
        if (oneOf(tok.text, kUnknownIndicators)) {
            add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr,
                "Cet indicateur n'existe pas encore dans les règles du moteur.");
            return;
        }
    if (has(t, 0, t.size(), kJudgmentWords)) {
        add(out, "judgment", "Jugement", std::string(p.text), judgmentText(std::string(p.text)));
        return;
    }
    if (has(t, 0, t.size(), kMethodWords))
        add(out, "unsupported", "Hors des règles", std::string(p.text), nullptr,
            "Je ne sais pas encore traduire cette phrase en règle chiffrée.");
}

// A line the rules library writes ("Stop E1 : 2 % sous le prix d'entrée."), read back whole.
bool isRulesLine(string_view line) {
    // Recognises a line by its head, a name of up to 17 characters starting with a letter, and the
    // separator. In "Stop E1 : 2 %…" the head is "Stop ", the name "E1", and " : " follows. A
    // trader's own "Stop sous 100." has a name but no separator and is read as ordinary text.
    if (line.empty() || line.back() != '.') return false;
    if (line.starts_with("Marché : ")) return line.find(" en bougies ") != string_view::npos;
    if (line.starts_with("Taille : ")) return line.starts_with("Taille : chaque trade risque ");
    for (const string_view head :
         {"Entrée ", "Condition ", "Stop ", "Objectif ", "Sortie ", "Durée maximale "}) {
        if (!line.starts_with(head)) continue;
        auto rest = line.substr(head.size());
        std::size_t k = 0;
        while (
            k < rest.size() && k < 17 &&
            (std::isalnum(static_cast<unsigned char>(rest[k])) || rest[k] == '-' || rest[k] == '_'))
            ++k;
        // A head without a proper name settles it: no other head is tried.
        if (k == 0 || !std::isalpha(static_cast<unsigned char>(rest[0]))) return false;
        rest.remove_prefix(k);
        return rest.starts_with(" : ") || rest.starts_with(", jugement : ");
    }
    return false;
}

// Gives the topic from the first words of the line; the result is used only for lines isRulesLine
// has accepted.
std::string lineTopic(string_view line) {
    for (const string_view head : {"Marché", "Taille", "Entrée", "Condition", "Stop", "Objectif",
                                   "Sortie", "Durée maximale"})
        if (line.starts_with(head)) return std::string(head);
    return "Règle";
}

// Texts the maker writes around a template or a version: their frame is not the trader's method.
string_view withoutFrame(string_view line) {
    // Cuts a known opening and keeps what follows it. A line that only introduces a template or a
    // version gives an empty view, which readDescription skips. The result is a view into `line`,
    // so that text must stay alive.
    for (const string_view lead : {"Ce que je veux changer :", "Je veux la modifier :"})
        if (line.starts_with(lead)) return line.substr(lead.size());
    if ((line.starts_with("Je pars du modèle « ") ||
         line.starts_with("Voici ma stratégie actuelle (version ")) &&
        line.ends_with(":"))
        return {};
    return line;
}

}  // namespace

// Finds a market in three steps, the strictest first: the exact code, an everyday name, then a
// code in another case. An empty result means no market, and callers test for it.
std::string marketCode(string_view word) {
    if (word.empty()) return {};
    for (const auto& m : market::allMarkets())
        if (m.coin == word) return std::string(m.coin);
    const auto folded = tokenize(word);
    // An everyday name must be the whole word; text that splits into several tokens goes on to the
    // last step.
    if (folded.size() == 1)
        for (const auto& [alias, code] : kMarketAliases)
            if (folded[0].text == alias) return std::string(code);
    // A code written with another case ("Btc", "GOLD" for xyz:GOLD), when it is no plain French
    // word.
    const bool shouted = std::any_of(word.begin(), word.end(), [](char c) {
        return std::isupper(static_cast<unsigned char>(c));
    });
    // Without a capital the loose match is not tried, so a lower-case word that happens to spell a
    // code in another case is not taken for a market.
    if (!shouted) return {};
    const auto up = upper(word);
    for (const auto& m : market::allMarkets()) {
        const auto colon = m.coin.find(':');
        // The part after the prefix is compared as well, so a prefixed market is found by its
        // short code. The first match in the directory's order wins.
        const auto code = colon == string_view::npos ? m.coin : m.coin.substr(colon + 1);
        if (upper(code) == up || upper(m.coin) == up) return std::string(m.coin);
        // Accepts a pair written in one word: "BTCUSDT" is the code BTC with a quote currency
        // behind it. Prefixed codes are left out.
        for (const string_view quote : {"USDT", "USDC", "USD", "PERP"})
            if (colon == string_view::npos && up == upper(code) + std::string(quote))
                return std::string(m.coin);
    }
    return {};
}

namespace {

void addSide(std::vector<Finding>& out, std::size_t at, string_view text, std::size_t begin,
             std::size_t end, json side, std::string note) {
    Finding f{"side", "Sens", trimmed(text.substr(begin, end - begin)), std::move(side),
              std::move(note), {}};
    // Inserting moves every later finding by one, so stored indices are wrong after this call.
    // readDirection therefore makes it its last act.
    out.insert(out.begin() + static_cast<long>(std::min(at, out.size())), std::move(f));
}

// The direction of a whole message. Each condition belongs to the direction said in its piece,
// or in the pieces just before it in its sentence ("Long et short : …"), or to the one of the
// piece before it. Two directions become two entries only when each has its own conditions;
// a direction said without conditions next to another that has some is asked.
void readDirection(std::vector<Finding>& out, const std::vector<PieceRead>& pieces, string_view text,
                   std::size_t at) {
    // Conditions that share a direction; `sides` uses the bits of sidesOf, and 0 means that none
    // was said for them.
    struct Group {
        int sides = 0;
        std::vector<std::size_t> conditions;
    };
    std::vector<Group> groups;
    // Directions whose sentence ended without giving them conditions.
    int bare = 0;
    std::optional<std::size_t> begin;
    std::size_t end = 0;
    for (std::size_t i = 0; i < pieces.size();) {
        const auto sentence = pieces[i].sentence;
        // Directions said in pieces without conditions wait here for the next piece of the same
        // sentence that has some. In "Long et short : RSI sous 30", 3 waits and then goes to the
        // condition. `current` starts afresh with each sentence, so conditions do not join a group
        // of an earlier one.
        int pending = 0;
        std::optional<std::size_t> current;
        for (; i < pieces.size() && pieces[i].sentence == sentence; ++i) {
            const auto& p = pieces[i];
            if (!p.general || p.negated) continue;
            if (p.sides) {
                if (!begin) begin = p.sideBegin;
                end = std::max(end, p.sideEnd);
            }
            if (p.conditions.empty()) {
                pending |= p.sides;
                continue;
            }
            // A new group starts when a direction is said or waiting, or at the first conditions
            // of a sentence. Otherwise the conditions join the group before them.
            if (p.sides || pending || !current) {
                groups.push_back({p.sides | pending, p.conditions});
                current = groups.size() - 1;
                pending = 0;
            } else {
                auto& g = groups[*current].conditions;
                g.insert(g.end(), p.conditions.begin(), p.conditions.end());
            }
        }
        bare |= pending;
    }
    int said = bare;
    bool pureLong = false, pureShort = false, bothWithConditions = false;
    for (const auto& g : groups) {
        said |= g.sides;
        pureLong = pureLong || g.sides == 1;
        pureShort = pureShort || g.sides == 2;
        bothWithConditions = bothWithConditions || g.sides == 3;
    }
    if (!said) return;
    // `begin` is set here: `said` is non-zero only if some piece named a direction, and that piece
    // filled it.
    const auto words = [&] { return std::pair{*begin, end}; }();
    // "Achat si RSI < 30. Vente si RSI > 70." gives one group for each direction, and the
    // conditions move to their own slots. A group for both directions keeps the common slot, and
    // one without a direction becomes a question, as it could belong to either entry.
    if (pureLong && pureShort) {
        std::vector<std::size_t> unowned;
        for (const auto& g : groups)
            for (const auto k : g.conditions) {
                if (g.sides == 1) out[k].slot = "condition_long", out[k].topic = "Condition d'achat";
                if (g.sides == 2) out[k].slot = "condition_short", out[k].topic = "Condition de vente";
                if (g.sides == 0) unowned.push_back(k);
            }
        for (const auto k : unowned) {
            out[k].slot = "unsupported";
            out[k].value = nullptr;
            out[k].note =
                "Je ne sais pas à quel sens, achat ou vente, s'applique cette condition : "
                "redis-la avec son sens.";
        }
        addSide(out, at, text, words.first, words.second, "both",
                "Entrée à l'achat et à la vente, chacune avec ses conditions.");
        return;
    }
    // Catches "Achat si RSI < 30. Je fais aussi du short.": both directions are said, only one has
    // conditions. The null value asks the trader. When both were said apart from the conditions,
    // and no condition names a single one, they apply to all and this is passed over.
    if (said == 3 && !bothWithConditions && !(bare == 3 && !pureLong && !pureShort)) {
        addSide(out, at, text, words.first, words.second, nullptr,
                "Tu parles d'achat et de vente, mais un seul sens a ses conditions : dis-moi le "
                "sens que tu trades, ou les conditions de l'autre.");
        return;
    }
    const std::string side = said == 3 ? "both" : said == 1 ? "long" : "short";
    const char* phrase = side == "long"    ? "à l'achat"
                         : side == "short" ? "à la vente"
                                           : "dans les deux sens";
    addSide(out, at, text, words.first, words.second, side, std::string("Entrée ") + phrase + ".");
}

}  // namespace

// Goes through the text once, sentence by sentence, and returns the findings in the order of the
// text. The exceptions are the direction, placed where its sentence starts, and the order within a
// piece that keepOnlyWhatIsRead rewrote.
std::vector<Finding> readDescription(string_view text) {
    std::vector<Finding> out;
    std::vector<PieceRead> pieces;
    // Index of the first finding of the first sentence that names a direction. Later pieces only
    // change findings behind it, so it still holds when readDirection inserts there.
    std::optional<std::size_t> sideAt;
    std::size_t index = 0;
    for (const auto sentence : sentences(text)) {
        ++index;
        auto whole = std::string_view(text).substr(sentence.begin, sentence.end - sentence.begin);
        const auto line = trimmed(whole);
        if (isRulesLine(line + (line.ends_with('.') ? "" : "."))) {
            // The sentence cut removed the final dot; a rules line always has one.
            const auto full = line.ends_with('.') ? line : line + ".";
            // A line in the library's own wording is kept whole as its value and goes through none
            // of the readers below.
            add(out, "line", lineTopic(full), full, full);
            continue;
        }
        const auto framed = withoutFrame(line);
        if (framed.empty()) continue;
        // `framed` is a view into the trimmed copy, so its place in the original sentence is
        // looked up to keep byte offsets that count from the start of the description.
        const auto offset = whole.find(framed);
        const Piece cut =
            offset == std::string_view::npos
                ? sentence
                : Piece{sentence.begin + offset, sentence.begin + offset + framed.size()};
        Kind carried = Kind::general;
        // One context for each sentence: a bare threshold or "elle croise" can refer back within
        // the sentence, not to an earlier one.
        Context ctx;
        const auto start = out.size();
        for (const auto part : parts(text, cut)) {
            const auto partText = text.substr(part.begin, part.end - part.begin);
            const auto toks = tokenize(partText);
            if (toks.empty()) continue;
            for (const auto& seg : segmentsOf(toks, carried)) {
                // Once a sentence speaks of an exit, its later parts start as exits too, so a
                // second condition after a comma is not read as an entry.
                if (seg.kind == Kind::exit) carried = Kind::exit;
                const auto b = toks[seg.begin].begin, e = toks[seg.end - 1].end;
                Part p{partText.substr(b, e - b), {}};
                // Tokenised again on the segment's own text, since the first offsets count from
                // the start of the part and span needs them to count from `p.text`.
                p.toks = tokenize(p.text);
                PieceRead info;
                info.sentence = index;
                info.general = seg.kind == Kind::general;
                info.negated = negatedPart(p.toks);
                const auto before = out.size();
                if (info.negated) {
                    readNegated(p, seg.kind, ctx, out);
                } else {
                    readPart(p, seg.kind, ctx, out, info);
                    if (const auto side = info.general ? sideOf(p.toks) : std::nullopt) {
                        info.sides = sidesOf(*side);
                        // Three offsets add up to a position in the description: the part's, the
                        // segment's within it, and the token's within the segment.
                        info.sideBegin = part.begin + b + p.toks[side->first].begin;
                        info.sideEnd = part.begin + b + p.toks[side->last].end;
                        if (!sideAt) sideAt = start;
                    }
                }
                // Runs after either reader and before the piece is stored, so the conditions
                // filtered below are those that survived.
                keepOnlyWhatIsRead(p, out, before);
                // A condition the coverage turned into a question belongs to no direction.
                std::erase_if(info.conditions, [&](std::size_t k) {
                    return k >= out.size() || out[k].slot != "condition";
                });
                pieces.push_back(std::move(info));
            }
        }
    }
    // Runs when every piece is in, because a direction said in one sentence can concern conditions
    // of another.
    readDirection(out, pieces, text, sideAt.value_or(0));
    return out;
}

}  // namespace tavro::agent

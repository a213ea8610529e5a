/*
 * Scans a token range for operator phrases and turns each into a JSON condition with "left", "op"
 * and "right". For an operator, conditionsIn asks operandAt for the values around it; a missing
 * left side comes from the close price, from the words in between or from the Context, and
 * otherwise the comparison goes to `unread`. Each full comparison it records rewrites the Context,
 * so the parts of a sentence must be passed in their spoken order with the same Context.
 */
#include "strategies/agent/french_reader_condition.h"

#include <array>
#include <cctype>
#include <map>

#include "strategies/agent/french_reader_direction.h"
#include "strategies/agent/french_reader_market.h"
#include "strategies/agent/french_reader_operand.h"

namespace tavro::agent::reader {

using nlohmann::json;
using std::string_view;
namespace {

bool startsAny(string_view w, std::initializer_list<string_view> stems) {
    for (const auto s : stems)
        if (w.starts_with(s)) return true;
    return false;
}

struct OpPhrase {
    std::initializer_list<string_view> words;
    const char* op;
};

// Order matters, because operatorAt takes the first phrase that fits: "croise au dessus" must
// stand before the bare "croise", or the direction would be lost. The array size must follow the
// number of rows, since a spare row would have a null `op`.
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

// Gives the operator's name and the number of tokens it takes, so the caller can find the right
// side at i plus that number.
std::optional<std::pair<std::string, std::size_t>> operatorAt(const Toks& t, std::size_t i) {
    for (const auto& p : kOperators)
        if (const auto n = seq(t, i, p.words)) return std::pair{std::string(p.op), n};
    // The stem covers inflected forms such as "superieurs". It comes after the table so that
    // "superieur ou egal" has already been read as ">=" with its three tokens.
    if (i < t.size() && startsAny(t[i].text, {"superieur"}))
        return std::pair{std::string(">"), std::size_t{1}};
    if (i < t.size() && startsAny(t[i].text, {"inferieur"}))
        return std::pair{std::string("<"), std::size_t{1}};
    return std::nullopt;
}

// True when a word between `from` and `to` could be what the trader compares ("le stochastique
// passe sous 20"): then an unnamed left side is not guessed.
bool subjectBetween(const Toks& t, std::size_t from, std::size_t to) {
    for (std::size_t j = from; j < to; ++j) {
        const auto& w = t[j].text;
        if (t[j].number || w.empty() || !std::isalpha(static_cast<unsigned char>(w[0])) ||
            article(w) || gapWord(w) || sideWord(w))
            continue;
        if (oneOf(w,
                  {"quand",    "si",        "lorsque",    "des",     "je",     "j",      "on",
                   "ca",       "cela",      "entre",      "entrer",  "rentre", "prends", "ouvre",
                   "position", "positions", "en",         "et",      "ou",     "puis",   "alors",
                   "aussi",    "seulement", "uniquement", "trade",   "trades", "h",      "m",
                   "d",        "w",         "min",        "minutes", "heures", "jours",  "bougies",
                   "ut",       "marche",    "dans",       "sors",    "sortir", "sort",   "sortie",
                   "coupe",    "couper",    "revends",    "fermer",  "solder"}))
            continue;
        // A value the reader knows is stepped over whole and is not an unknown subject;
        // conditionsIn may still pick it up as the meant value. `j` stops one short of the end
        // because the loop adds one, and `o->end > j` keeps the scan moving forward.
        if (const auto o = operandAt(t, j, to); o && o->value.is_object() && o->end > j) {
            j = o->end - 1;
            continue;
        }
        if (marketWord(w)) continue;
        return true;
    }
    return false;
}

// The channel before the candle being decided, when a price is said to break the current one
// (which holds that candle, so its close can never break it).
void channelBefore(json& condition, std::string& note) {
    auto& right = condition["right"];
    const auto& left = condition["left"];
    const auto op = condition["op"].get<std::string>();
    // An "ago" already present on either side is kept, and only a candle value on the left is
    // concerned, not another indicator.
    if (!right.is_object() || right.value("indicator", "") != "donchian" || right.contains("ago") ||
        !left.is_object() || !left.contains("candle") || left.contains("ago"))
        return;
    const auto band = right.value("band", "");
    const bool up = op == "crosses_above" || op == ">";
    const bool down = op == "crosses_below" || op == "<";
    // Only a break outwards is shifted: close crosses_above the upper band of 20 gets "ago" 1 on
    // the band. The ">=" and "<=" made from a touch stay on the current channel, which the
    // candle's own high or low can reach.
    if (!(band == "upper" && up) && !(band == "lower" && down)) return;
    right["ago"] = 1;
    note += std::string(note.empty() ? "" : " ") + "Le canal des " + right["period"].dump() +
            " bougies d'avant : celui de la bougie la contient, sa clôture ne peut pas le casser.";
}

}  // namespace

Comparisons conditionsIn(const Toks& t, std::size_t b, std::size_t e, Context& ctx) {
    Comparisons out;
    // First token no earlier comparison has taken. Left sides are not searched before it, so one
    // value can't serve as the right of one comparison and the left of the next.
    std::size_t from = b;
    for (std::size_t k = b; k < e; ++k) {
        const auto op = operatorAt(t, k);
        if (!op) continue;
        std::optional<Operand> left;
        // The left side is close before its operator; looking further would only cost time.
        for (std::size_t j = std::max(from, k > 12 ? k - 12 : 0); j < k && !left; ++j) {
            // The leftmost start wins, provided that the operand, followed only by gap words, runs
            // right up to the operator. With k = 20 the search starts at token 8, or at `from` if
            // that is later. Percentages are refused as a left side.
            auto candidate = operandAt(t, j, k);
            if (!candidate) continue;
            std::size_t end = candidate->end;
            while (end < k && gapWord(t[end].text)) ++end;
            if (end == k && !candidate->percent) left = candidate;
        }
        auto right = operandAt(t, k + op->second, e);
        std::string name = op->first;
        // "vente quand elle croise en dessous": the two values of the comparison just before.
        if (!right && !left && ctx.pair && (name == "crosses_above" || name == "crosses_below") &&
            !subjectBetween(t, from, k)) {
            // Uses the remembered values with the new direction and leaves the Context as it was,
            // so a further crossing can use the same pair.
            Condition c{{{"left", ctx.pair->first}, {"op", name}, {"right", ctx.pair->second}},
                        k,
                        k + op->second,
                        "Les deux mêmes valeurs que dans ce qui précède."};
            out.read.push_back(std::move(c));
            from = k + op->second;
            k = from - 1;
            continue;
        }
        // Nothing is noted and `from` stays put; the scan goes on with the next token, where a
        // shorter operator phrase may still begin.
        if (!right) continue;
        if (name == "crosses") {  // "croise" alone says no direction
            out.unread.emplace_back(k, right->end);
            from = right->end;
            k = right->end - 1;
            continue;
        }
        // "casse" takes its direction from what is broken: a lower side is broken downwards,
        // anything else upwards.
        if (name == "breaks") name = lowerSide(right->value) ? "crosses_below" : "crosses_above";
        if (name == "touches") {
            // The price touching a lower band or level: its low reaches it; an upper one: its
            // high. A middle line says neither.
            const auto band = right->value.is_object() ? right->value.value("band", "") : "";
            // A plain number has no band either, so touching one also ends up in `unread`.
            if (band != "upper" && band != "lower") {
                out.unread.emplace_back(k, right->end);
                from = right->end;
                k = right->end - 1;
                continue;
            }
            name = band == "lower" ? "<=" : ">=";
            // Touching a lower band becomes low <= band, touching an upper one high >= band. Only
            // a missing left side or the plain close is replaced; another value, such as an
            // indicator, is kept and compared as it is.
            if (!left || left->value == json{{"candle", "close"}})
                left = Operand{{{"candle", band == "lower" ? "low" : "high"}},
                               left ? left->begin : k,
                               k,
                               false,
                               {}};
        }
        // "le volume dépasse sa moyenne": the volume's own average.
        if (left && left->value == json{{"candle", "volume"}} && right->value.is_object() &&
            right->value.value("indicator", "") == "sma" &&
            oneOf(t[k + op->second].text, {"sa", "la", "moyenne"}) &&
            has(t, k + op->second, right->end, {"moyenne"}))
            right->value = {{"indicator", "volume_sma"}, {"period", right->value["period"]}};
        json l;
        std::string carriedNote;
        if (left) {
            l = left->value;
        } else if (!subjectBetween(t, from, k)) {
            // Against a price, the unnamed value is taken to be the candle's close.
            if (priceOperand(right->value)) {
                l = {{"candle", "close"}};
            } else if (right->value.is_number()) {
                // Works on a copy, so indicators found between the words serve this comparison
                // without joining the sentence's topics.
                std::vector<json> meant = ctx.topics;
                indicatorsBetween(t, from, k, meant);
                // The threshold's value is added only if absent, otherwise the same indicator
                // would count twice and look ambiguous.
                if (ctx.threshold &&
                    std::find(meant.begin(), meant.end(), *ctx.threshold) == meant.end())
                    meant.push_back(*ctx.threshold);
                // After "RSI sous 30", the threshold is the RSI, so in "vente au-dessus de 70" it
                // is the single candidate and becomes the left side. With two candidates, or none,
                // the left side stays null.
                if (meant.size() == 1) {
                    l = meant.front();
                    carriedNote = "Lu sur la même valeur que ce qui précède dans ta phrase.";
                }
            }
        }
        // An unknown left side is reported in `unread`; two plain numbers compared with each other
        // are dropped without a trace. Either way the right side is consumed.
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
        for (const auto* note : {left ? &left->note : nullptr, &right->note})
            if (note && !note->empty()) c.note += (c.note.empty() ? "" : " ") + *note;
        // Changes only the condition's own copy of the right side: the pair remembered below keeps
        // the band without the added "ago".
        channelBefore(c.value, c.note);
        // Exactly one of `threshold` and `pair` is set after a recorded comparison, so a later
        // fragment refers to the latest one. A number on the left against an indicator counts as a
        // pair.
        if (right->value.is_number() && l.is_object()) {
            ctx.threshold = l;
            ctx.pair.reset();
        } else {
            ctx.threshold.reset();
            ctx.pair = std::pair{l, right->value};
        }
        out.read.push_back(std::move(c));
        from = right->end;
        // One short of the end, as the loop adds one: the next token examined is the first after
        // the right side.
        k = right->end - 1;
    }
    return out;
}

// RSI > 70 becomes RSI <= 70, so equality falls on exactly one side. Any operator outside the four
// in the map, such as "crosses_above", makes `at` throw std::out_of_range.
json complement(const json& condition) {
    static const std::map<std::string, std::string> ops = {
        {">", "<="}, {">=", "<"}, {"<", ">="}, {"<=", ">"}};
    json c = condition;
    c["op"] = ops.at(condition["op"].get<std::string>());
    return c;
}

}  // namespace tavro::agent::reader

/*
 * Turns what was read from a trader's messages into points, assembles the points into a rules
 * JSON, and works out what is still to be asked. notePoints adds findings to the conversation,
 * writeDraft builds and validates the rules, askQuestions turns gaps and refusals into a question
 * set, applyAnswers writes the replies back into the points, and readiness tells what blocks. They
 * share only the conversation, and the rules are rebuilt from its base and its settled points each
 * time. A draft doesn't refresh itself, so writeDraft has to run again after points change.
 */
#include "agent/understanding.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "agent/french_text.h"
#include "agent/template_lines.h"
#include "rules/canonical.h"
#include "rules/intervals.h"
#include "rules/lines.h"
#include "rules/strategy_type.h"
#include "rules/utf8.h"
#include "rules/validate.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx) and cuts before the lead byte
// of the first character past `most`, so an accented letter isn't split. With most = 2, "été" (5
// bytes) gives "ét" (3 bytes).
std::string cutChars(const std::string& text, std::size_t most) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > most)
            return text.substr(0, i);
    return text;
}

// Ids come from the size of the list, so they stay unique only as long as points are kept in it;
// with 3 points the next is P4. Set a point aside through its status instead of erasing it.
std::string nextPointId(const Conversation& c) { return "P" + std::to_string(c.points.size() + 1); }

// Slots with one value in the rules: the last settled point wins. Conditions, forbids and exits
// accumulate instead.
bool singleSlot(const std::string& slot) {
    return slot == "market" || slot == "timeframe" || slot == "risk" || slot == "leverage" ||
           slot == "stop" || slot == "target" || slot == "side" || slot == "duration";
}

// The status a new finding starts with. A judgment is asked about even though it has a value,
// because the trader has to confirm it. A null value means the slot was recognised without a
// usable value: a stop or a side is then asked for, the rest is marked as not supported.
const char* statusOf(const Finding& f) {
    if (f.slot == "unsupported") return status::notSupported;
    if (f.slot == "judgment") return status::toAsk;
    if (f.value.is_null())
        return f.slot == "stop" || f.slot == "side" ? status::toAsk : status::notSupported;
    return status::translated;
}

// Swaps upper and lower bands, and high and low candles. Other bands, other candle fields and
// plain numbers come back unchanged.
json mirrored(json operand) {
    if (!operand.is_object()) return operand;
    if (operand.contains("band")) {
        const auto band = operand["band"].get<std::string>();
        operand["band"] = band == "upper" ? "lower" : band == "lower" ? "upper" : band;
    }
    if (operand.value("candle", "") == "high")
        operand["candle"] = "low";
    else if (operand.value("candle", "") == "low")
        operand["candle"] = "high";
    return operand;
}

// The operand must be a JSON object, since value() throws on other types; mirroredCondition tests
// for that first.
bool oneOfIndicators(const json& operand, std::initializer_list<const char*> names) {
    const auto name = operand.value("indicator", "");
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The same condition seen from the other side, for a method traded both ways.
json mirroredCondition(const json& c) {
    // Without an operator, as in a judgment, there is nothing to flip.
    if (!c.contains("op")) return c;
    // at() throws on an operator missing from this table, so a new operator needs its opposite
    // added here.
    static const std::map<std::string, std::string> ops = {{">", "<"},
                                                           {"<", ">"},
                                                           {">=", "<="},
                                                           {"<=", ">="},
                                                           {"crosses_above", "crosses_below"},
                                                           {"crosses_below", "crosses_above"}};
    json m = {{"left", mirrored(c["left"])},
              {"op", ops.at(c["op"].get<std::string>())},
              {"right", mirrored(c["right"])}};
    const auto& left = c["left"];
    // A volume or a volatility is the same measure on both sides of the market.
    if (left.is_object() &&
        (left.value("candle", "") == "volume" || oneOfIndicators(left, {"volume_sma", "atr"})))
        return c;
    // RSI runs from 0 to 100, so its threshold reflects around 50: "RSI < 30" becomes "RSI > 70".
    // Rounding to six decimals removes floating-point residue from the subtraction.
    if (left.is_object() && left.value("indicator", "") == "rsi" && c["right"].is_number())
        m["right"] = std::round((100 - c["right"].get<double>()) * 1e6) / 1e6;
    // A change is signed, so its threshold changes sign: above 3 becomes below -3.
    if (left.is_object() && left.value("indicator", "") == "change" && c["right"].is_number())
        m["right"] = -c["right"].get<double>();
    return m;
}

// Converts a duration to a whole number of candles. The result is empty if it is below 1 or
// fractional, or if the timeframe is needed and is missing or unknown. On 4h candles, 2 days is
// 172,800,000 / 14,400,000 = 12, while 6 hours gives 1.5 and so no value.
std::optional<int> candlesOf(const json& duration, const json& rules) {
    if (duration.contains("candles")) {
        const auto n = duration["candles"].get<double>();
        return n >= 1 && n == static_cast<int>(n) ? std::optional<int>(static_cast<int>(n))
                                                  : std::nullopt;
    }
    if (!rules.contains("timeframe")) return std::nullopt;
    const auto tf = rules::intervalMs(rules["timeframe"].get<std::string>());
    if (!tf) return std::nullopt;
    // Hours win over days if both are present; with neither, the length is 0 and the result is
    // empty.
    const double ms = duration.contains("hours") ? duration["hours"].get<double>() * 3'600'000
                                                 : duration.value("days", 0.0) * 86'400'000;
    const double n = ms / static_cast<double>(*tf);
    return n >= 1 && n == static_cast<int>(n) ? std::optional<int>(static_cast<int>(n))
                                              : std::nullopt;
}

// The opening word of the rules lines a slot shows up in, used by writeDraft when it can't compare
// two sets of lines. An empty result stands for a slot not listed here, and the caller must test
// for it, because every string starts with an empty prefix.
std::string linePrefix(const std::string& slot) {
    if (slot == "market" || slot == "timeframe") return "Marché";
    if (slot == "risk" || slot == "leverage") return "Taille";
    if (slot == "side") return "Entrée";
    if (slot == "condition" || slot == "condition_long" || slot == "condition_short" ||
        slot == "forbid" || slot == "judgment")
        return "Condition";
    if (slot == "no_side") return "Entrée";
    if (slot == "stop") return "Stop";
    if (slot == "target") return "Objectif";
    if (slot == "exit") return "Sortie";
    if (slot == "duration") return "Durée maximale";
    return "";
}

// Lines are made only from rules that validate, so writeDraft takes an empty result as "nothing to
// compare with".
std::vector<std::string> validLines(const json& rules) {
    if (!rules::validate(rules).empty()) return {};
    return rules::lines(rules);
}

// The lines of `all` that `without` lacks, each as often as it is lacking.
std::vector<std::string> lacking(const std::vector<std::string>& all,
                                 std::vector<std::string> without) {
    // `without` is a private copy and each match is removed from it, which is what makes
    // duplicates count: with all = [A, A, B] and without = [A], the result is [A, B].
    std::vector<std::string> out;
    for (const auto& line : all) {
        const auto found = std::find(without.begin(), without.end(), line);
        if (found == without.end())
            out.push_back(line);
        else
            without.erase(found);
    }
    return out;
}

// Reuses a pending point of the slot, so asking again doesn't pile up placeholders. A new one has
// a null value, which keeps it out of the rules until it is answered. The reference points into
// c.points and is invalid once that vector grows.
Point& missingPoint(Conversation& c, const std::string& slot, const std::string& topic) {
    for (auto& p : c.points)
        if (p.slot == slot && pending(p.status)) return p;
    c.points.push_back({nextPointId(c),
                        topic,
                        "",
                        {},
                        status::toAsk,
                        {},
                        "Pas encore dit : l'agent te le demande.",
                        slot,
                        nullptr});
    return c.points.back();
}

// Any slot without a branch here falls through to the risk question. Only the entry question
// accepts several answers. The chosen labels come back as text and are read again by applyAnswers,
// so a reworded label must still be understood by marketCode, intervalMs or readDescription.
Question essentialQuestion(const std::string& slot) {
    if (slot == "market")
        return {"Marché",
                "Sur quel marché appliques-tu cette stratégie ?",
                {{"BTC", "Bitcoin"}, {"ETH", "Ether"}, {"SOL", "Solana"}, {"xyz:GOLD", "Or"}},
                false,
                {},
                slot};
    if (slot == "timeframe")
        return {"Unité de temps",
                "Sur quelles bougies prends-tu tes décisions ?",
                {{"15m", "Bougies de 15 minutes"},
                 {"1h", "Bougies d'une heure"},
                 {"4h", "Bougies de 4 heures"},
                 {"1d", "Bougies d'un jour"}},
                false,
                {},
                slot};
    if (slot == "condition")
        return {
            "Entrée",
            "Quelle condition chiffrée déclenche ton entrée ?",
            {{"Le RSI 14 passe sous 30", "Un excès de baisse"},
             {"La clôture passe au-dessus de la SMA 50", "Le retour au-dessus de la moyenne"},
             {"La clôture passe au-dessus du plus haut des 20 dernières bougies", "Une cassure"},
             {"L'EMA 20 passe au-dessus de l'EMA 50", "Un croisement de moyennes"}},
            true,
            {},
            slot};
    if (slot == "stop")
        return {"Stop",
                "Où places-tu ton stop ?",
                {{"Stop à 2 %", "À 2 % du prix d'entrée"},
                 {"Stop à 1,5 × l'ATR 14", "Selon la volatilité"},
                 {"Stop sous le plus bas des 10 dernières bougies", "Sous le dernier creux"}},
                false,
                {},
                slot};
    if (slot == "side")
        return {"Sens",
                "Dans quel sens entres-tu ?",
                {{"Achat", "À l'achat seulement"},
                 {"Vente", "À la vente seulement"},
                 {"Les deux sens", "L'entrée à l'achat, et son miroir à la vente"}},
                false,
                {},
                slot};
    return {"Risque",
            "Combien de ton capital risques-tu sur chaque trade, jusqu'au stop ?",
            {{"0,5 % du capital", ""}, {"1 % du capital", ""}, {"2 % du capital", ""}},
            false,
            {},
            "risk"};
}

const char* kKeep = "Le garder comme jugement";
// applyAnswers recognises a refusal by comparing the selected text with this constant, so the
// options offered must use it too.
const char* kDrop = "L'écarter";
const char* kRephrase = "Je la reformule";

// A condition the engine refuses (it can never hold, or excludes another one of its entry).
Question conditionQuestion(const Point& p, const std::string& why) {
    // The slot "refused" sends the answer to its own branch in applyAnswers, and the point id
    // tells that branch which condition to settle.
    return {"Condition",
            "« " + cutChars(p.words, 200) + " » : " + why + " Je l'écarte, ou tu la reformules ?",
            {{kDrop, "Elle ne fera pas partie des règles."},
             {kRephrase, "Écris-la avec tes mots dans le champ libre."}},
            false,
            {p.id},
            "refused"};
}

Question judgmentQuestion(const Point& p) {
    return {"Jugement",
            "« " + cutChars(p.words, 200) +
                " » : je ne peux pas le chiffrer. Je le garde comme condition de jugement ?",
            {{kKeep, "Le moteur le laisse de côté en backtest et le compte."},
             {kDrop, "Il ne fera pas partie des règles."}},
            false,
            {p.id},
            "judgment"};
}

// Overwrites a point with what an answer says but keeps its id and topic, so references to the id
// still hold. File and page are cleared because the value now comes from a message, not from a
// document.
void settle(Point& p, const Finding& f, const std::string& words, int message) {
    p.slot = f.slot;
    p.value = f.value;
    p.status = status::translated;
    p.words = words;
    p.source.file.reset();
    p.source.page.reset();
    p.source.message = message;
    p.note = f.note;
}

// A rules line the library's reader could not take, as the sentence it says ("Stop E1 : 2 % sous le
// prix d'entrée." reads "Stop : 2 % sous le prix d'entrée.").
std::vector<Finding> lineAsSentence(const std::string& line) {
    if (line.starts_with("Marché : "))
        return readDescription(line.substr(std::string("Marché : ").size()));
    if (line.starts_with("Taille : ")) {
        // "chaque trade risque 1 % du capital jusqu'au stop[, avec un levier de 5 au plus]": the
        // stop it names is not a stop.
        std::vector<Finding> out;
        // Keeps only the span from "risque " to "du capital": "chaque trade risque 1 % du capital
        // jusqu'au stop" is read as "risque 1 % du capital". The 7 is the length of "risque ".
        const auto risk = line.find("risque ");
        const auto capital = line.find("du capital");
        if (risk != std::string::npos && capital != std::string::npos && capital > risk)
            out = readDescription("risque " + line.substr(risk + 7, capital - risk - 7) +
                                  "du capital");
        // The leverage clause is optional and read separately, so one line can give a risk, a
        // leverage, both or neither.
        if (const auto lever = line.find("levier de "); lever != std::string::npos) {
            auto more = readDescription(line.substr(lever));
            out.insert(out.end(), more.begin(), more.end());
        }
        return out;
    }
    const auto colon = line.find(" : ");
    const auto space = line.find(' ');
    if (colon == std::string::npos || space == std::string::npos) return {};
    // This marker contains a " : " of its own, so it starts before the first colon only when it
    // belongs to the head of the line. The same words quoted further on come after that colon and
    // are ignored.
    const auto judgment = line.find(", jugement : « ");
    if (judgment != std::string::npos && judgment < colon) {
        auto text = line.substr(judgment + std::string(", jugement : « ").size());
        // The ending is measured in bytes through std::string, because » takes two bytes in UTF-8.
        if (text.ends_with(" ».")) text.resize(text.size() - std::string(" ».").size());
        return {{"judgment", "Jugement", text, text, {}, {}}};
    }
    // Stopping at the first space drops the entry id, but it would also cut "Durée maximale" to
    // "Durée", hence the special case.
    auto head = line.substr(
        0, line.starts_with("Durée maximale ") ? std::string("Durée maximale").size() : space);
    const auto rest = line.substr(colon + 3);
    // The text of a condition or an entry reads on its own. For a stop, a target or a duration the
    // head tells what the value is for, so it is put back in front.
    if (head == "Condition" || head == "Entrée") return readDescription(rest);
    return readDescription(head + " : " + rest);
}

}  // namespace

// Appends findings as points and returns the ids it added, a default side included. Rules lines
// are gathered first and read in one call, because the reader builds a single rules object from
// the whole set. A line it refuses is read again as a sentence, and may then give several findings
// or none.
std::vector<std::string> notePoints(Conversation& c, const std::vector<Finding>& given,
                                    const Source& source) {
    std::vector<std::string> lines;
    for (const auto& f : given)
        if (f.slot == "line") lines.push_back(f.value.get<std::string>());
    std::vector<Finding> findings;
    if (!lines.empty()) {
        auto read = readRulesLines(lines);
        // Counts only the "line" findings, in the order `lines` was filled, so it indexes both
        // `lines` and `read.problems`. It has to advance on refused lines too.
        std::size_t i = 0;
        bool anyRead = false;
        for (const auto& f : given) {
            if (f.slot != "line") {
                findings.push_back(f);
                continue;
            }
            if (read.problems[i].empty()) {
                findings.push_back(f);
                anyRead = true;
            } else {
                for (auto& g : lineAsSentence(lines[i])) {
                    // The point quotes the whole line instead of the fragment handed to
                    // readDescription.
                    g.words = lines[i];
                    findings.push_back(std::move(g));
                }
            }
            ++i;
        }
        // The new base replaces the old one, it isn't merged with it. If no line was read, the
        // earlier base stays.
        if (anyRead && read.rules.is_object()) c.base = std::move(read.rules);
    } else {
        findings = given;
    }
    std::vector<std::string> added;
    for (const auto& f : findings) {
        // A repeat has the same slot, value and words. Null values are exempt, so a passage that
        // couldn't be read gives a new point each time it is said. Points added earlier in this
        // loop are compared as well.
        const bool repeat = std::any_of(c.points.begin(), c.points.end(), [&](const Point& p) {
            return p.slot == f.slot && p.value == f.value && p.words == f.words &&
                   !p.value.is_null();
        });
        if (repeat) continue;
        Point p{nextPointId(c), f.topic, f.words, source, statusOf(f), {}, f.note, f.slot, f.value};
        added.push_back(p.id);
        c.points.push_back(std::move(p));
    }
    // Entering one way is the default until the trader says otherwise.
    const bool entries = std::any_of(c.points.begin(), c.points.end(), [](const Point& p) {
        return p.slot == "condition" || p.slot == "condition_long" || p.slot == "condition_short";
    });
    // A side point of any status counts, even one still waiting for an answer, so the default
    // isn't added next to an open question. A base that brings its own entries already has its
    // sides.
    const bool side = std::any_of(c.points.begin(), c.points.end(),
                                  [](const Point& p) { return p.slot == "side"; });
    if (entries && !side && !(c.base.is_object() && c.base.contains("entries"))) {
        c.points.push_back({nextPointId(c),
                            "Sens",
                            "",
                            {},
                            status::byDefault,
                            {},
                            "Achat par défaut : dis-le si tu vends aussi, ou seulement.",
                            "side",
                            "long"});
        added.push_back(c.points.back().id);
    }
    return added;
}

namespace {

std::string otherSide(const std::string& side) { return side == "long" ? "short" : "long"; }

// The direction the settled points give: the last one said, less the sides excluded after it.
// Empty when what the trader excluded leaves nothing said.
struct Direction {
    std::string side = "long";
    bool said = false;
    // Set when the side in force has itself been excluded; askQuestions then asks for the
    // direction.
    bool conflict = false;
};

// Exclusions are applied after the loop because a side said later cancels the earlier ones. With
// "both", excluding "short" gives "long"; excluding "long" as well then raises the conflict and
// leaves the side as it was. `without` names a point to ignore, as in rulesOf.
Direction directionOf(const Conversation& c, const std::string& without = {}) {
    Direction d;
    std::vector<std::string> excluded;
    for (const auto& p : c.points) {
        if (!settled(p.status) || p.value.is_null() || p.id == without) continue;
        if (p.slot == "side") {
            d.side = p.value.get<std::string>();
            d.said = true;
            excluded.clear();  // a direction said later overrides what was excluded before
        } else if (p.slot == "no_side") {
            excluded.push_back(p.value.get<std::string>());
        }
    }
    for (const auto& x : excluded) {
        if (d.side == "both")
            d.side = otherSide(x);
        else if (d.side == x)
            d.conflict = true;
    }
    return d;
}

// Where each condition of the rules comes from: its path and the point that wrote it.
using Origins = std::map<std::string, std::string>;

// Works in three steps: sort the points by slot, create or extend the entries, then put stop,
// target and duration on each entry. `without` names a point to leave out, which lets writeDraft
// see what that point contributes. `origins`, when not null, receives the path of each condition
// written here. The result isn't validated and may lack a market, entries or a stop.
json rulesOf(const Conversation& c, const std::string& name, const std::string& without,
             Origins* origins) {
    json r = c.base.is_object() ? c.base : json::object();
    r["name"] = cutChars(name, rules::kNameMaxChars);
    if (!c.description.empty())
        r["description"] = cutChars(c.description, rules::kDescriptionMaxChars);
    const auto direction = directionOf(c, without);
    const auto& side = direction.side;
    struct Said {
        json value;
        std::string point;
    };
    std::vector<Said> conditions, longs, shorts, forbids, exits;
    // Null means "not said" and leaves what the base entries hold. An empty object for the target
    // is different: it removes the target.
    json stop, target, duration;
    for (const auto& p : c.points) {
        if (!settled(p.status) || p.value.is_null() || p.id == without) continue;
        if (p.slot == "market")
            r["market"] = p.value;
        else if (p.slot == "timeframe")
            r["timeframe"] = p.value;
        else if (p.slot == "risk")
            r["sizing"]["riskPct"] = p.value;
        else if (p.slot == "leverage")
            r["sizing"]["maxLeverage"] = p.value;
        else if (p.slot == "condition")
            conditions.push_back({p.value, p.id});
        else if (p.slot == "condition_long")
            longs.push_back({p.value, p.id});
        else if (p.slot == "condition_short")
            shorts.push_back({p.value, p.id});
        else if (p.slot == "forbid")
            forbids.push_back({p.value, p.id});
        else if (p.slot == "judgment")
            conditions.push_back({{{"judgment", p.value}}, p.id});
        else if (p.slot == "exit")
            exits.push_back({p.value, p.id});
        else if (p.slot == "stop")
            stop = p.value;
        else if (p.slot == "target")
            target = p.value;
        else if (p.slot == "duration")
            duration = p.value;
    }
    json entries = r.contains("entries") ? r["entries"] : json::array();
    // `k` must be the index the entry has, or will have, in the final array, since the path is
    // recorded from it. The second condition of the first entry becomes `entries[0].when[1]`, the
    // form askQuestions compares with the validator's paths, so the path must be taken before the
    // append.
    auto push = [&](json& e, std::size_t k, const char* list, const Said& said, bool mirror) {
        const auto path = "entries[" + std::to_string(k) + "]." + list;
        if (!e.contains(list)) e[list] = json::array();
        if (origins) (*origins)[path + "[" + std::to_string(e[list].size()) + "]"] = said.point;
        e[list].push_back(mirror ? mirroredCondition(said.value) : said.value);
    };
    // What the trader forbids holds for the entries of its side, as a filter on their conditions.
    auto filters = [&](json& e, std::size_t k) {
        for (const auto& f : forbids) {
            // A ban with a side goes only to entries of that side, and one without goes to each
            // entry. It is written as stored, even on a sale.
            const auto owner = f.value.value("side", "");
            if (owner.empty() || owner == e["side"])
                push(e, k, "when", {f.value["when"], f.point}, false);
        }
    };
    if (entries.empty()) {
        // `own` conditions were said for this side and are copied as they are, while shared
        // conditions and exits follow `mirror`. The entry is appended last, so `k` is read from
        // the size beforehand.
        auto entry = [&](const char* id, const char* s, const std::vector<Said>& own, bool mirror) {
            const auto k = entries.size();
            json e = {{"id", id}, {"side", s}, {"when", json::array()}};
            for (const auto& cond : own) push(e, k, "when", cond, false);
            for (const auto& cond : conditions) push(e, k, "when", cond, mirror);
            filters(e, k);
            for (const auto& x : exits) push(e, k, "exitWhen", x, mirror);
            entries.push_back(std::move(e));
        };
        if (!longs.empty() || !shorts.empty()) {
            // Each direction with its own conditions; what was said for no side is mirrored for
            // the sale, as for a method traded both ways.
            if (side != "short" && !longs.empty()) entry("L1", "long", longs, false);
            if (side != "long" && !shorts.empty()) entry("S1", "short", shorts, true);
        } else if (!conditions.empty()) {
            // Both entries come from the same conditions: "RSI below 30" stays so in L1 and
            // becomes "RSI above 70" in S1.
            if (side == "both") {
                entry("L1", "long", {}, false);
                entry("S1", "short", {}, true);
            } else {
                // In a sale-only method the conditions were said for the sale itself, so they
                // aren't mirrored.
                entry("E1", side == "short" ? "short" : "long", {}, false);
            }
        }
    } else {
        // The base has entries of its own, so points extend them instead of creating new ones.
        // General conditions and exits go to the first entry, sided conditions to the first entry
        // of their side if there is one, and bans to each entry they apply to. Nothing is mirrored
        // here.
        auto first = [&](const std::string& s) -> std::optional<std::size_t> {
            for (std::size_t k = 0; k < entries.size(); ++k)
                if (entries[k].value("side", "") == s) return k;
            return std::nullopt;
        };
        for (const auto& cond : conditions) push(entries[0], 0, "when", cond, false);
        if (const auto k = first("long"))
            for (const auto& cond : longs) push(entries[*k], *k, "when", cond, false);
        if (const auto k = first("short"))
            for (const auto& cond : shorts) push(entries[*k], *k, "when", cond, false);
        for (const auto& x : exits) push(entries[0], 0, "exitWhen", x, false);
        for (std::size_t k = 0; k < entries.size(); ++k) filters(entries[k], k);
    }
    // These values apply to the entries alike and replace what the base gave.
    for (auto& e : entries) {
        if (!stop.is_null()) e["stop"] = stop;
        if (target.is_object() && target.empty())
            e.erase("target");  // the trader said there is none
        else if (!target.is_null())
            e["target"] = target;
        // candlesOf takes the timeframe from `r`, so this has to come after the loop over the
        // points. A duration that doesn't make whole candles leaves maxCandles untouched.
        if (!duration.is_null())
            if (const auto n = candlesOf(duration, r)) e["maxCandles"] = *n;
    }
    // No empty array is written, because askQuestions takes a missing `entries` key as the sign
    // that a condition is needed.
    if (!entries.empty()) r["entries"] = entries;
    return r;
}

}  // namespace

json buildRules(const Conversation& c, const std::string& name, const std::string& without) {
    return rulesOf(c, name, without, nullptr);
}

// Builds the draft anew and records under each point the rules lines it accounts for. They are
// found by difference: the rules are rebuilt without the point, and the lines that disappear are
// its own. That costs up to one more build and validation per point.
void writeDraft(Conversation& c, const std::string& name, std::int64_t nowMs) {
    const bool anything =
        c.base.is_object() || std::any_of(c.points.begin(), c.points.end(), [](const Point& p) {
            return settled(p.status) && !p.value.is_null();
        });
    if (!anything) {
        // With no base and no settled value, an earlier draft and the lines traced to it no longer
        // stand for anything.
        c.draft.reset();
        for (auto& p : c.points) p.rules.clear();
        return;
    }
    Draft d;
    d.strategy = buildRules(c, name);
    for (const auto& issue : rules::validate(d.strategy)) d.issues.push_back(issue);
    d.valid = d.issues.empty();
    if (d.valid) {
        d.lines = rules::lines(d.strategy);
        if (const auto type = rules::strategyType(d.strategy))
            d.strategyType = std::string(rules::toString(*type));
    }
    d.updatedAt = nowMs;
    // Unchanged rules keep their date and version, so a turn that alters nothing doesn't look like
    // a new draft. readiness relies on the kept version to block saving the same rules twice.
    if (c.draft && rules::canonicalJson(c.draft->strategy) == rules::canonicalJson(d.strategy)) {
        d.updatedAt = c.draft->updatedAt;
        d.version = c.draft->version;
    }
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        auto& p = c.points[i];
        // Cleared before the checks below, so a point that stops contributing doesn't keep lines
        // from an earlier draft.
        p.rules.clear();
        if (!settled(p.status) || p.value.is_null() || !d.valid) continue;
        // Rules lines act through c.base, and rulesOf ignores their points, so leaving one out
        // would show no difference. The text is looked up instead, and a line that another point
        // has altered no longer matches.
        if (p.slot == "line") {
            if (std::find(d.lines.begin(), d.lines.end(), p.value.get<std::string>()) !=
                d.lines.end())
                p.rules.push_back(p.value.get<std::string>());
            continue;
        }
        if (singleSlot(p.slot)) {
            // An earlier value is out of the rules once a later one is settled. The note names the
            // next settled point of the slot, not the last: with stops P2, P5 and P7, P2 is
            // replaced by P5.
            const auto later = std::find_if(
                c.points.begin() + static_cast<long>(i) + 1, c.points.end(), [&](const Point& q) {
                    return q.slot == p.slot && settled(q.status) && !q.value.is_null();
                });
            if (later != c.points.end()) {
                p.note = "Remplacé par " + later->id + ".";
                continue;
            }
        }
        const auto without = validLines(buildRules(c, name, p.id));
        if (!without.empty()) {
            p.rules = lacking(d.lines, without);
        } else {
            // The rules don't hold without this point, so there is no second set of lines to
            // compare. Matching on the opening word is coarser: two points of one slot can both be
            // credited with the same line.
            const auto prefix = linePrefix(p.slot);
            for (const auto& line : d.lines)
                if (!prefix.empty() && line.starts_with(prefix)) p.rules.push_back(line);
        }
    }
    // Stored last, because the comparison above needs the previous draft.
    c.draft = std::move(d);
}

// Replaces the open question set. The order sets the priority: missing essentials and the side
// come first, then refused conditions while there are fewer than 8 questions, then judgments while
// there are fewer than 6. Points that don't fit keep their status and can be asked about by a
// later call.
void askQuestions(Conversation& c) {
    const auto rules = buildRules(c, "x");
    std::vector<Question> items;
    auto ask = [&](const std::string& slot, const std::string& topic) {
        // missingPoint can append and so move the points in memory; `p` must not be used past this
        // call.
        auto& p = missingPoint(c, slot, topic);
        auto q = essentialQuestion(slot);
        q.points.push_back(p.id);
        p.status = status::asked;
        items.push_back(std::move(q));
    };
    if (!rules.contains("market")) ask("market", "Marché");
    if (!rules.contains("timeframe")) ask("timeframe", "Unité de temps");
    if (!rules.contains("entries")) ask("condition", "Condition d'entrée");
    // Without entries there is no stop either, and otherwise one entry lacking it is enough to
    // ask. The first test also protects `rules["entries"]`, since a const json must already
    // contain the key it is indexed with.
    const bool stopMissing = !rules.contains("entries") ||
                             std::any_of(rules["entries"].begin(), rules["entries"].end(),
                                         [](const json& e) { return !e.contains("stop"); });
    if (stopMissing) ask("stop", "Stop");
    if (!rules.contains("sizing") || !rules["sizing"].contains("riskPct")) ask("risk", "Risque");
    const bool sideAsked = std::any_of(c.points.begin(), c.points.end(), [](const Point& p) {
        return p.slot == "side" && pending(p.status);
    });
    if (sideAsked || directionOf(c).conflict) {
        ask("side", "Sens");
        // If a side was already pending, ask() reused its point and the usual wording fits.
        // Otherwise the question comes from a conflict, on a new placeholder, and has to say so.
        if (!sideAsked)
            items.back().question =
                "Tu as exclu le sens que tu avais dit : dans quel sens entres-tu ?";
    }
    // The conditions the validator refuses are asked about, each with the point that wrote it.
    Origins origins;
    const auto traced = rulesOf(c, "x", {}, &origins);
    for (const auto& issue : rules::validate(traced)) {
        // Only an issue whose path is exactly that of a condition written from a point can be
        // traced. Other issues have no origin and are passed over.
        const auto from = origins.find(issue.path);
        if (from == origins.end()) continue;
        for (auto& p : c.points)
            if (p.id == from->second && !pending(p.status)) {
                // Changing the status also takes the condition out of the next build, which uses
                // settled points only. Being pending from here on, the point keeps the first
                // message if several issues name it.
                p.note = issue.message;
                p.status = status::toAsk;
            }
    }
    // A refused condition waits with its value until the trader sets it aside or rephrases it.
    for (auto& p : c.points)
        if (pending(p.status) && !p.value.is_null() && items.size() < 8 &&
            (p.slot.starts_with("condition") || p.slot == "forbid" || p.slot == "exit")) {
            items.push_back(conditionQuestion(p, p.note));
            p.status = status::asked;
        }
    for (auto& p : c.points)
        if (p.slot == "judgment" && pending(p.status) && items.size() < 6) {
            items.push_back(judgmentQuestion(p));
            p.status = status::asked;
        }
    if (items.empty()) {
        c.questions.reset();
        return;
    }
    // The counter lives in the conversation and moves only when a set is made, so ids run Q1, Q2
    // and so on without gaps.
    c.questions = QuestionSet{"Q" + std::to_string(++c.questionSets), std::move(items)};
}

// Closes the open set and writes the replies into its points. Returns the ids settled and the
// headers of the questions whose answer wasn't understood; without an open set both stay empty.
// The set is copied first because c.questions is reset before the loop reads it.
AnswerOutcome applyAnswers(Conversation& c, const std::vector<Answer>& answers, int message) {
    AnswerOutcome out;
    if (!c.questions) return out;
    const auto set = *c.questions;
    c.questions.reset();
    // Looks points up by id, since a pointer kept across an append to c.points could dangle.
    auto point = [&](const std::string& id) -> Point* {
        for (auto& p : c.points)
            if (p.id == id) return &p;
        return nullptr;
    };
    for (const auto& a : answers) {
        // at() throws if an answer's index lies outside the set.
        const auto& q = set.items.at(a.index);
        Point* p = q.points.empty() ? nullptr : point(q.points.front());
        if (!p) continue;
        if (q.slot == "refused") {
            const bool drop =
                std::find(a.selected.begin(), a.selected.end(), kDrop) != a.selected.end();
            const auto found = a.other.empty() ? std::vector<Finding>{} : readDescription(a.other);
            const auto numeric = std::find_if(
                found.begin(), found.end(), [](const Finding& f) { return f.slot == "condition"; });
            // Text that reads as a condition wins over the option to drop, even if both were
            // given. With neither, the point goes back to be asked again.
            if (numeric != found.end()) {
                // The rephrased condition keeps the direction it was said for.
                const auto slot = p->slot;
                settle(*p, *numeric, a.other, message);
                if (slot == "condition_long" || slot == "condition_short") p->slot = slot;
                out.settled.push_back(p->id);
            } else if (drop) {
                p->status = status::setAside;
                out.settled.push_back(p->id);
            } else {
                p->status = status::toAsk;
                out.unclear.push_back(q.header);
            }
            continue;
        }
        if (q.slot == "judgment") {
            const bool drop =
                std::find(a.selected.begin(), a.selected.end(), kDrop) != a.selected.end();
            if (!a.other.empty()) {
                const auto found = readDescription(a.other);
                const auto numeric = std::find_if(found.begin(), found.end(), [](const Finding& f) {
                    return f.slot == "condition";
                });
                if (numeric != found.end()) {
                    settle(*p, *numeric, a.other, message);
                    out.settled.push_back(p->id);
                    continue;
                }
            }
            // Text that gives no condition isn't asked about again: unless the trader chose to
            // drop it, the point is kept as a judgment and counts as settled.
            p->status = drop ? status::setAside : status::judgment;
            out.settled.push_back(p->id);
            continue;
        }
        // Chosen options are read the same way as free text, which comes last. In a single-choice
        // question the first text understood wins, so free text counts only if the chosen option
        // gave nothing.
        std::vector<std::string> texts = a.selected;
        if (!a.other.empty()) texts.push_back(a.other);
        bool first = true;
        for (const auto& text : texts) {
            std::vector<Finding> found;
            // A bare code or interval such as "4h" is looked up directly and comes first.
            // readDescription still runs on it, but these questions take one answer, so a second
            // finding is ignored.
            if (q.slot == "market") {
                if (const auto code = marketCode(trimmed(text)); !code.empty())
                    found.push_back({"market", "Marché", text, code, {}, {}});
            } else if (q.slot == "timeframe" && rules::intervalMs(trimmed(text))) {
                found.push_back({"timeframe", "Unité de temps", text, trimmed(text), {}, {}});
            }
            // Only findings for the slot that was asked count; a stop mentioned in reply to the
            // market question is passed over.
            for (auto& f : readDescription(text))
                if (f.slot == q.slot && !f.value.is_null()) found.push_back(std::move(f));
            if (found.empty()) continue;
            for (const auto& f : found) {
                // The first finding fills the point the question was about, and in a
                // multiple-choice question each further one becomes a new point. Choosing two
                // entry conditions settles the placeholder and adds one point.
                if (first) {
                    settle(*p, f, text, message);
                    out.settled.push_back(p->id);
                    first = false;
                } else if (q.multiSelect) {
                    Point more;
                    more.id = nextPointId(c);
                    more.topic = p->topic;
                    settle(more, f, text, message);
                    c.points.push_back(std::move(more));
                    out.settled.push_back(c.points.back().id);
                    // The append may have moved the points, so the pointer is fetched again.
                    p = point(q.points.front());
                }
                if (!q.multiSelect) break;
            }
        }
        // None of the texts gave a value for the slot, so the point waits and the question is
        // reported as unclear.
        if (first) {
            p->status = status::toAsk;
            out.unclear.push_back(q.header);
        }
    }
    // Questions left without an answer go back to be asked again.
    for (const auto& q : set.items)
        for (const auto& id : q.points)
            if (auto* p = point(id); p && p->status == status::asked) p->status = status::toAsk;
    return out;
}

// Collects the reasons that stop the draft from being saved as a version. While a run is in
// progress it returns the default result, without reasons.
Readiness readiness(const Conversation& c, bool running) {
    Readiness r;
    if (running) return r;
    for (const auto& p : c.points)
        if (pending(p.status)) r.blocking.push_back(p.id + " attend la réponse du trader…");
    if (!c.draft) {
        r.blocking.push_back("Aucune règle pour l'instant : décris ta stratégie à l'agent.");
    } else if (!c.draft->valid) {
        // While points wait for the trader, what the validator misses is theirs to settle.
        if (r.blocking.empty())
            for (const auto& issue : c.draft->issues)
                r.blocking.push_back("Règles : " + issue.message +
                                     (issue.path.empty() ? "" : " (" + issue.path + ")"));
    } else if (c.draft->version) {
        // A draft keeps its version only while its rules are unchanged, so any change to them
        // lifts this block.
        r.blocking.push_back("Ces règles sont déjà la version " +
                             std::to_string(*c.draft->version) +
                             " : continue la discussion pour en préparer une suivante.");
    }
    // Ready means that no reason was collected, so a new check only has to add its message to the
    // list.
    r.ready = r.blocking.empty();
    return r;
}

}  // namespace tavro::agent

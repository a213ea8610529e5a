/*
 * Turns the settled points of a conversation into strategy rules in JSON, then works out which
 * rule lines each point accounts for. The direction is resolved first, since it decides which
 * entries are created; the points are then walked in order, so a later value replaces an earlier
 * one while conditions add up. The same build can leave one point out, and writeDraft compares the
 * lines with and without it to link lines to points. Points that are unsettled or have a null
 * value do not take part.
 */
#include "strategies/agent/understanding_draft.h"

#include <algorithm>
#include <cmath>

#include "rules/canonical.h"
#include "rules/intervals.h"
#include "rules/lines.h"
#include "rules/strategy_type.h"
#include "rules/validate.h"

namespace tavro::agent {
namespace understanding {

using nlohmann::json;

// Counts characters rather than bytes and cuts before a lead byte, so an accent is not split:
// "été" with `most` 2 gives "ét", three bytes.
std::string cutChars(const std::string& text, std::size_t most) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > most)
            return text.substr(0, i);
    return text;
}

// Derived from the number of points, so ids stay unique only while points are not removed from the
// list. After four points comes "P5".
std::string nextPointId(const Conversation& c) { return "P" + std::to_string(c.points.size() + 1); }

// Slots that hold one value, where the latest settled point wins. writeDraft uses this to mark
// earlier points as replaced; conditions, exclusions and exits are left out because they
// accumulate.
bool singleSlot(const std::string& slot) {
    return slot == "market" || slot == "timeframe" || slot == "risk" || slot == "leverage" ||
           slot == "stop" || slot == "target" || slot == "side" || slot == "duration";
}

namespace {

// Swaps upper and lower bands, and candle highs and lows. A plain number, another band or another
// candle field comes back unchanged.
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

// `operand` must be an object: value() throws on other JSON types, so callers test is_object
// first.
bool oneOfIndicators(const json& operand, std::initializer_list<const char*> names) {
    const auto name = operand.value("indicator", "");
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; });
}

// The same condition seen from the other side, for a method traded both ways.
json mirroredCondition(const json& c) {
    // A condition without an operator, such as a judgment, has no opposite and reads the same on
    // both sides.
    if (!c.contains("op")) return c;
    static const std::map<std::string, std::string> ops = {{">", "<"},
                                                           {"<", ">"},
                                                           {">=", "<="},
                                                           {"<=", ">="},
                                                           {"crosses_above", "crosses_below"},
                                                           {"crosses_below", "crosses_above"}};
    // An operator missing from the table makes at() throw, so a new operator needs its pair added
    // there.
    json m = {{"left", mirrored(c["left"])},
              {"op", ops.at(c["op"].get<std::string>())},
              {"right", mirrored(c["right"])}};
    // This case returns the original `c`, dropping the flipped operator as well: volume above its
    // average stays "above" for a sale.
    const auto& left = c["left"];
    // A volume or a volatility is the same measure on both sides of the market.
    if (left.is_object() &&
        (left.value("candle", "") == "volume" || oneOfIndicators(left, {"volume_sma", "atr"})))
        return c;
    // The RSI runs from 0 to 100, so its level is reflected around 50: "rsi < 30" becomes "rsi >
    // 70". Rounding to six decimals removes floating-point residue from the subtraction.
    if (left.is_object() && left.value("indicator", "") == "rsi" && c["right"].is_number())
        m["right"] = std::round((100 - c["right"].get<double>()) * 1e6) / 1e6;
    // A change is signed, so its threshold is negated: "change > 2" becomes "change < -2".
    if (left.is_object() && left.value("indicator", "") == "change" && c["right"].is_number())
        m["right"] = -c["right"].get<double>();
    return m;
}

// Answers a whole number of candles, at least 1, or nothing. Hours and days need a known
// timeframe: 4 hours on 15-minute candles is 14,400,000 / 900,000 = 16, while 1.5 hours on
// one-hour candles gives nothing rather than a rounded count.
std::optional<int> candlesOf(const json& duration, const json& rules) {
    if (duration.contains("candles")) {
        const auto n = duration["candles"].get<double>();
        return n >= 1 && n == static_cast<int>(n) ? std::optional<int>(static_cast<int>(n))
                                                  : std::nullopt;
    }
    if (!rules.contains("timeframe")) return std::nullopt;
    const auto tf = rules::intervalMs(rules["timeframe"].get<std::string>());
    if (!tf) return std::nullopt;
    // A duration with neither hours nor days comes to 0 here and is turned down by the `n >= 1`
    // test below.
    const double ms = duration.contains("hours") ? duration["hours"].get<double>() * 3'600'000
                                                 : duration.value("days", 0.0) * 86'400'000;
    const double n = ms / static_cast<double>(*tf);
    return n >= 1 && n == static_cast<int>(n) ? std::optional<int>(static_cast<int>(n))
                                              : std::nullopt;
}

std::string otherSide(const std::string& side) { return side == "long" ? "short" : "long"; }

}  // namespace

// Collects the exclusions while walking the points and applies them at the end, once the last
// stated side is known. `without` names a point to ignore.
Direction directionOf(const Conversation& c, const std::string& without) {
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
    // Excluding one side of "both" leaves the other; excluding the side that remains is a conflict
    // and leaves it in place. From "both", excluding "short" then "long" gives "long" with a
    // conflict.
    for (const auto& x : excluded) {
        if (d.side == "both")
            d.side = otherSide(x);
        else if (d.side == x)
            d.conflict = true;
    }
    return d;
}

// Builds the rules without validating them, so the result may be incomplete. When `origins` is
// given, it maps the path of each condition pushed here to the id of its point.
json rulesOf(const Conversation& c, const std::string& name, const std::string& without,
             Origins* origins) {
    // Starts from a copy of the template rules, so whatever no point mentions keeps its template
    // value.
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
    // Held back until the walk is over: the entries depend on the full set of conditions, and a
    // duration in hours needs the final timeframe.
    std::vector<Said> conditions, longs, shorts, forbids, exits;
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
    // The path is written before the push, while the list's size is still the index the condition
    // will take: the second one in the first entry is "entries[0].when[1]".
    auto push = [&](json& e, std::size_t k, const char* list, const Said& said, bool mirror) {
        if (!e.contains(list)) e[list] = json::array();
        if (origins)
            (*origins)["entries[" + std::to_string(k) + "]." + list + "[" +
                       std::to_string(e[list].size()) + "]"] = said.point;
        e[list].push_back(mirror ? mirroredCondition(said.value) : said.value);
    };
    // What the trader forbids holds for the entries of its side, as a filter on their conditions.
    auto filters = [&](json& e, std::size_t k) {
        // A prohibition without a side filters both directions. It is not mirrored, since it is
        // already tied to its side or meant for both.
        for (const auto& f : forbids) {
            const auto owner = f.value.value("side", "");
            if (owner.empty() || owner == e["side"])
                push(e, k, "when", {f.value["when"], f.point}, false);
        }
    };
    if (entries.empty()) {
        // `k` is the index the entry will have once pushed, so the paths recorded in `origins`
        // match only if the entry is pushed at that position. The side's own conditions come
        // first, then the shared ones, the filters and the exits.
        auto entry = [&](const char* id, const char* s, const std::vector<Said>& own, bool mirror) {
            const auto k = entries.size();
            json e = {{"id", id}, {"side", s}, {"when", json::array()}};
            for (const auto& cond : own) push(e, k, "when", cond, false);
            for (const auto& cond : conditions) push(e, k, "when", cond, mirror);
            filters(e, k);
            for (const auto& x : exits) push(e, k, "exitWhen", x, mirror);
            entries.push_back(std::move(e));
        };
        // Once a condition names a side, only sides with conditions of their own get an entry, and
        // a side the direction rules out gets none.
        if (!longs.empty() || !shorts.empty()) {
            // Each direction with its own conditions; what was said for no side is mirrored for
            // the sale, as for a method traded both ways.
            if (side != "short" && !longs.empty()) entry("L1", "long", longs, false);
            if (side != "long" && !shorts.empty()) entry("S1", "short", shorts, true);
        } else if (!conditions.empty()) {
            // Shared conditions are taken as describing the purchase, so the sale gets their
            // mirror: "rsi < 30" for L1 becomes "rsi > 70" for S1.
            if (side == "both") {
                entry("L1", "long", {}, false);
                entry("S1", "short", {}, true);
            } else {
                // With a single direction the conditions already describe that side, so even a
                // sale keeps them as said.
                entry("E1", side == "short" ? "short" : "long", {}, false);
            }
        }
    } else {
        // Gives the position rather than the entry, because push needs it for the path. If the
        // template has no entry on that side, the conditions for it are not written.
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
    // Applies to template entries and new ones alike; a stop, target or duration that was not
    // given leaves the entry's own value.
    for (auto& e : entries) {
        if (!stop.is_null()) e["stop"] = stop;
        if (target.is_object() && target.empty())
            e.erase("target");  // the trader said there is none
        else if (!target.is_null())
            e["target"] = target;
        // A duration that does not come to whole candles leaves maxCandles as it was.
        if (!duration.is_null())
            if (const auto n = candlesOf(duration, r)) e["maxCandles"] = *n;
    }
    // Written back only when there is an entry, so that no empty list is added to the rules.
    if (!entries.empty()) r["entries"] = entries;
    return r;
}

}  // namespace understanding

namespace {

using nlohmann::json;
using namespace understanding;

// The start of the lines a slot can affect, for writeDraft's fallback. It must match the wording
// of rules::lines. Market and timeframe share a prefix, as do risk and leverage; an empty result
// means no line can be matched.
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

// An empty result stands for rules that do not validate, which writeDraft takes as the signal to
// use prefixes.
std::vector<std::string> validLines(const json& rules) {
    if (!rules::validate(rules).empty()) return {};
    return rules::lines(rules);
}

// The lines of `all` that `without` lacks, each as often as it is lacking.
std::vector<std::string> lacking(const std::vector<std::string>& all,
                                 std::vector<std::string> without) {
    std::vector<std::string> out;
    for (const auto& line : all) {
        // Each match uses up one copy, so repeats are counted: {A, A, B} against {A, B} leaves one
        // A. `without` is taken by value because it is consumed here.
        const auto found = std::find(without.begin(), without.end(), line);
        if (found == without.end())
            out.push_back(line);
        else
            without.erase(found);
    }
    return out;
}

}  // namespace

json buildRules(const Conversation& c, const std::string& name, const std::string& without) {
    return rulesOf(c, name, without, nullptr);
}

// Works on a separate Draft and stores it at the end, because the previous draft is still needed
// to compare the rules and carry over the version.
void writeDraft(Conversation& c, const std::string& name, std::int64_t nowMs) {
    const bool anything =
        c.base.is_object() || std::any_of(c.points.begin(), c.points.end(), [](const Point& p) {
            return settled(p.status) && !p.value.is_null();
        });
    // With nothing to build from, the old draft goes and so do the points' lines, which would
    // otherwise refer to rules that no longer exist.
    if (!anything) {
        c.draft.reset();
        for (auto& p : c.points) p.rules.clear();
        return;
    }
    Draft d;
    d.strategy = buildRules(c, name);
    for (const auto& issue : rules::validate(d.strategy)) d.issues.push_back(issue);
    d.valid = d.issues.empty();
    // Lines and type are taken from rules that passed validation; otherwise they keep their
    // defaults and the issues explain why.
    if (d.valid) {
        d.lines = rules::lines(d.strategy);
        if (const auto type = rules::strategyType(d.strategy))
            d.strategyType = std::string(rules::toString(*type));
    }
    d.updatedAt = nowMs;
    // Different rules do not inherit the version, so they count as not yet validated when the
    // reply is written.
    if (c.draft && rules::canonicalJson(c.draft->strategy) == rules::canonicalJson(d.strategy)) {
        d.updatedAt = c.draft->updatedAt;
        d.version = c.draft->version;
    }
    for (std::size_t i = 0; i < c.points.size(); ++i) {
        auto& p = c.points[i];
        p.rules.clear();
        // Lines are cleared above before this test, so a point that no longer counts, or a draft
        // that is not valid, leaves no stale links.
        if (!settled(p.status) || p.value.is_null() || !d.valid) continue;
        // The value of such a point is the rule line itself, so it is looked up word for word.
        if (p.slot == "line") {
            if (std::find(d.lines.begin(), d.lines.end(), p.value.get<std::string>()) !=
                d.lines.end())
                p.rules.push_back(p.value.get<std::string>());
            continue;
        }
        if (singleSlot(p.slot)) {
            // Finds the next settled point of the slot, not the last: with stops in P2, P5 and P8,
            // P2 is noted as replaced by P5 and P5 by P8. Replaced points get no lines.
            const auto later = std::find_if(
                c.points.begin() + static_cast<long>(i) + 1, c.points.end(), [&](const Point& q) {
                    return q.slot == p.slot && settled(q.status) && !q.value.is_null();
                });
            if (later != c.points.end()) {
                p.note = "Remplacé par " + later->id + ".";
                continue;
            }
        }
        // Rebuilds the rules without this point; the lines that disappear or change are the ones
        // it accounts for.
        const auto without = validLines(buildRules(c, name, p.id));
        if (!without.empty()) {
            p.rules = lacking(d.lines, without);
        } else {
            // Without the point the rules do not validate, so there is nothing to compare. The
            // prefix then links it to the lines of its kind, which may include lines that other
            // points also shaped.
            const auto prefix = linePrefix(p.slot);
            for (const auto& line : d.lines)
                if (!prefix.empty() && line.starts_with(prefix)) p.rules.push_back(line);
        }
    }
    c.draft = std::move(d);
}

}  // namespace tavro::agent

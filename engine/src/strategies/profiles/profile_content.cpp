/*
 * Decides whether a strategy profile held as JSON is well formed, and answers questions about one
 * that is. validateContent walks the name, the frame and the guide with one Checker, which gathers
 * faults under paths such as guide.rules[2].id instead of stopping at the first. Inside the guide
 * the order counts: rule ids and indicator lines are collected before the examples and triggers
 * that refer to them. The counting functions further down read fields without testing them, so
 * they need content that came back with no issues, which readiness learns through issuesFree. The
 * rest converts interval names and builds the starter profiles.
 */
#include "strategies/profiles/profile_content.h"

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>

#include "market/market_directory.h"
#include "rules/canonical.h"
#include "rules/utf8.h"

namespace tavro::profiles {
namespace {

using nlohmann::json;

const std::vector<std::string> kIntervals = {"1m", "5m", "15m", "1h", "4h", "1d"};
// Same as kIntervals less 1m: a profile may read one-minute candles but cannot decide on them.
const std::vector<std::string> kDecisionIntervals = {"5m", "15m", "1h", "4h", "1d"};
const std::vector<std::string> kDirections = {"long", "short", "both"};
const std::vector<std::string> kRuleKinds = {"entry_long",   "entry_short", "exit",
                                             "invalidation", "avoid",       "other"};
const std::vector<std::string> kRuleStatuses = {"proposed", "validated"};
const std::vector<std::string> kOrigins = {"trader", "ai", "test"};
const std::vector<std::string> kActions = {"long", "short", "none", "exit"};
const std::vector<std::string> kIndicatorKinds = {"sma",       "ema",  "rsi",      "atr",
                                                  "bollinger", "macd", "donchian", "volume_sma"};
const std::vector<std::string> kFields = {"open", "high", "low", "close", "volume"};
const std::vector<std::string> kComparisons = {
    ">", ">=", "<", "<=", "crosses_above", "crosses_below"};

// A value that is not a string gives false rather than an exception, so callers can pass raw JSON
// without testing its type first.
bool among(const std::vector<std::string>& list, const json& v) {
    return v.is_string() && std::find(list.begin(), list.end(), v.get<std::string>()) != list.end();
}

// Limits are counted through rules::codePoints and not size(), which would charge an accented
// letter such as é as two bytes.
std::size_t chars(const std::string& s) { return rules::codePoints(s); }

// Walks the content, noting every fault with its path.
class Checker {
  public:
    // Public because callers also read its size: checkGuide compares it before and after an
    // indicator to learn whether that one was clean, and validateContent tests it for emptiness.
    std::vector<http::Issue> issues;

    void fault(const std::string& path, std::string message) {
        issues.push_back({path, std::move(message)});
    }
    // The object at `path`, with only `keys`; false (and a fault) when it is not one.
    bool object(const json& v, const std::string& path, std::initializer_list<const char*> keys) {
        if (!v.is_object()) {
            fault(path, "Un objet est attendu ici.");
            return false;
        }
        // Unknown and missing keys are noted but the result stays true, so the caller still checks
        // the fields that are there. That is why callers test contains() before reading a field:
        // operator[] on a const json object must not be given an absent key.
        for (const auto& [key, _] : v.items())
            if (std::none_of(keys.begin(), keys.end(), [&](const char* k) { return key == k; }))
                fault(join(path, key), "Ce champ n'existe pas dans un profil.");
        for (const char* k : keys)
            if (!v.contains(k)) fault(join(path, k), "Ce champ manque.");
        return true;
    }
    // True means the value is a readable string, not that it passed: an empty or overlong text is
    // noted and still returns true. Callers rely on this to read the string right after, as the
    // duplicate id checks do.
    bool text(const json& v, const std::string& path, std::size_t max, bool required) {
        if (!v.is_string()) {
            fault(path, "Un texte est attendu ici.");
            return false;
        }
        const auto& s = v.get_ref<const std::string&>();
        // Tested before the length, since a count of code points has no meaning on broken bytes.
        if (!rules::validUtf8(s)) {
            fault(path, "Ce texte n'est pas lisible (UTF-8 invalide).");
            return false;
        }
        if (required && trimmedEmpty(s)) fault(path, "Ce champ ne peut pas rester vide.");
        if (chars(s) > max) fault(path, "Au plus " + std::to_string(max) + " caractères.");
        return true;
    }
    // Both bounds are included: with 1 to 50, 50 passes and 50.5 is a fault. With integer set, the
    // JSON type itself must be an integer, so 3.0 is refused although its value is whole.
    void number(const json& v, const std::string& path, double lo, double hi, bool integer) {
        if (!v.is_number() || (integer && !v.is_number_integer())) {
            fault(path,
                  integer ? "Un nombre entier est attendu ici." : "Un nombre est attendu ici.");
            return;
        }
        const double d = v.get<double>();
        // NaN compares false with both bounds and would pass the range test alone, hence the
        // isfinite test in front.
        if (!std::isfinite(d) || d < lo || d > hi)
            fault(path, "Entre " + show(lo) + " et " + show(hi) + ".");
    }
    void boolean(const json& v, const std::string& path) {
        if (!v.is_boolean()) fault(path, "Oui ou non est attendu ici.");
    }
    // A wrong type and an unknown word get the same message, because among() refuses both.
    void choice(const json& v, const std::string& path, const std::vector<std::string>& list) {
        if (!among(list, v)) fault(path, "Cette valeur n'est pas proposée.");
    }
    // A list that is too long is noted but still returns true, so its elements are checked as
    // well. Only a value that is not a list stops the caller.
    bool array(const json& v, const std::string& path, std::size_t max, const char* what) {
        if (!v.is_array()) {
            fault(path, "Une liste est attendue ici.");
            return false;
        }
        if (v.size() > max) fault(path, "Au plus " + std::to_string(max) + " " + what + ".");
        return true;
    }

    // The root has an empty path, so a top-level field reads "name" and not ".name".
    static std::string join(const std::string& path, const std::string& key) {
        return path.empty() ? key : path + "." + key;
    }
    // Indexes start at 0: the first rule is guide.rules[0].
    static std::string at(const std::string& path, std::size_t i) {
        return path + "[" + std::to_string(i) + "]";
    }

  private:
    // An empty string counts as blank, since all_of holds on an empty range. The parameter is
    // unsigned char because isspace is undefined for negative values, which the bytes of accented
    // letters can be where char is signed.
    static bool trimmedEmpty(const std::string& s) {
        return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
    }
    // Writes a bound for a French message. A whole number loses its decimals, so 10.0 gives "10";
    // otherwise the trailing zeros go and the point becomes a comma, so 0.01 passes through
    // "0.010000" and "0.01" to "0,01".
    static std::string show(double d) {
        if (d == std::floor(d)) return std::to_string(static_cast<long long>(d));
        auto s = std::to_string(d);
        s.erase(s.find_last_not_of('0') + 1);
        std::replace(s.begin(), s.end(), '.', ',');
        return s;
    }
};

void checkFrame(Checker& c, const json& f) {
    if (!c.object(f, "frame",
                  {"markets", "intervals", "decisionInterval", "directions", "sessions",
                   "riskPerTradePct", "maxLeverage", "maxOpenPositions", "maxDailyLossPct",
                   "takeProfitRequired"}))
        return;
    if (f.contains("markets") && c.array(f["markets"], "frame.markets", kMaxMarkets, "marchés")) {
        if (f["markets"].empty()) c.fault("frame.markets", "Choisis au moins un marché.");
        // insert() reports false for a market already seen, so in BTC, ETH, BTC only the third
        // entry is marked, at frame.markets[2].
        std::set<std::string> seen;
        for (std::size_t i = 0; i < f["markets"].size(); ++i) {
            const auto& m = f["markets"][i];
            const auto path = Checker::at("frame.markets", i);
            // The type test comes first so that get() cannot throw, and an unknown market is never
            // put in seen: repeating it gives the unknown-market message again, not the duplicate
            // one.
            if (!m.is_string() || !market::findMarket(m.get<std::string>()))
                c.fault(path, "Ce marché n'est pas dans la liste des marchés.");
            else if (!seen.insert(m.get<std::string>()).second)
                c.fault(path, "Ce marché est déjà dans la liste.");
        }
    }
    if (f.contains("intervals") &&
        c.array(f["intervals"], "frame.intervals", kIntervals.size(), "intervalles")) {
        if (f["intervals"].empty()) c.fault("frame.intervals", "Choisis au moins un intervalle.");
        std::set<std::string> seen;
        for (std::size_t i = 0; i < f["intervals"].size(); ++i) {
            const auto& v = f["intervals"][i];
            const auto path = Checker::at("frame.intervals", i);
            if (!among(kIntervals, v))
                c.fault(path, "Cet intervalle n'est pas proposé.");
            else if (!seen.insert(v.get<std::string>()).second)
                c.fault(path, "Cet intervalle est déjà dans la liste.");
        }
    }
    if (f.contains("decisionInterval"))
        c.choice(f["decisionInterval"], "frame.decisionInterval", kDecisionIntervals);
    if (f.contains("directions")) c.choice(f["directions"], "frame.directions", kDirections);
    // Unlike markets and intervals, an empty list passes here, and the starter profiles begin with
    // one.
    if (f.contains("sessions") &&
        c.array(f["sessions"], "frame.sessions", kMaxSessions, "plages")) {
        // Two digits are required on each side: 09:30 and 23:59 match, 9:30 and 24:00 do not. It
        // is static so that the pattern is compiled once and not at each call.
        static const std::regex hhmm("^([01][0-9]|2[0-3]):[0-5][0-9]$");
        for (std::size_t i = 0; i < f["sessions"].size(); ++i) {
            const auto& s = f["sessions"][i];
            const auto path = Checker::at("frame.sessions", i);
            if (!c.object(s, path, {"days", "start", "end"})) continue;
            if (s.contains("days") && c.array(s["days"], path + ".days", 7, "jours")) {
                if (s["days"].empty()) c.fault(path + ".days", "Choisis au moins un jour.");
                for (std::size_t d = 0; d < s["days"].size(); ++d)
                    c.number(s["days"][d], Checker::at(path + ".days", d), 1, 7, true);
            }
            // Each time is judged alone, with no comparison between the two, so a span from 22:00
            // to 02:00 is accepted.
            for (const char* k : {"start", "end"})
                if (s.contains(k) &&
                    (!s[k].is_string() || !std::regex_match(s[k].get<std::string>(), hhmm)))
                    c.fault(path + "." + k, "Une heure comme 09:30 est attendue.");
        }
    }
    if (f.contains("riskPerTradePct"))
        c.number(f["riskPerTradePct"], "frame.riskPerTradePct", 0.01, 10, false);
    if (f.contains("maxLeverage")) c.number(f["maxLeverage"], "frame.maxLeverage", 1, 50, false);
    if (f.contains("maxOpenPositions"))
        c.number(f["maxOpenPositions"], "frame.maxOpenPositions", 1, 10, true);
    if (f.contains("maxDailyLossPct"))
        c.number(f["maxDailyLossPct"], "frame.maxDailyLossPct", 0.1, 50, false);
    if (f.contains("takeProfitRequired"))
        c.boolean(f["takeProfitRequired"], "frame.takeProfitRequired");
}

// The kind picks which keys are allowed, so without a known kind nothing else can be judged and
// one fault on .kind is all that is noted. A parameter of another kind counts as an unknown field:
// an rsi carrying stddev is a fault.
void checkIndicator(Checker& c, const json& ind, const std::string& path) {
    if (!ind.is_object() || !ind.contains("kind") || !among(kIndicatorKinds, ind["kind"])) {
        c.fault(path + ".kind", "Cet indicateur n'est pas proposé.");
        return;
    }
    const auto kind = ind["kind"].get<std::string>();
    if (kind == "bollinger") {
        if (!c.object(ind, path, {"kind", "interval", "period", "stddev"})) return;
        if (ind.contains("period")) c.number(ind["period"], path + ".period", 2, 500, true);
        if (ind.contains("stddev")) c.number(ind["stddev"], path + ".stddev", 0.5, 5, false);
    } else if (kind == "macd") {
        if (!c.object(ind, path, {"kind", "interval", "fast", "slow", "signal"})) return;
        for (const char* k : {"fast", "slow", "signal"})
            if (ind.contains(k)) c.number(ind[k], path + "." + k, 1, 500, true);
        // Compared only when both are integers; value() with a null default covers an absent key,
        // which object() has already noted. Equal periods are refused too: 12 and 26 pass, 26 and
        // 26 do not.
        if (ind.value("fast", json()).is_number_integer() &&
            ind.value("slow", json()).is_number_integer() &&
            ind["fast"].get<int>() >= ind["slow"].get<int>())
            c.fault(path + ".slow", "La moyenne lente doit être plus longue que la rapide.");
    } else {
        if (!c.object(ind, path, {"kind", "interval", "period"})) return;
        if (ind.contains("period")) c.number(ind["period"], path + ".period", 2, 500, true);
    }
    if (ind.contains("interval")) c.choice(ind["interval"], path + ".interval", kIntervals);
}

// Checks one side of a trigger's condition. The lines argument holds the names made by linesOf, so
// an operand can refer only to an indicator that the same profile lists.
void checkOperand(Checker& c, const json& op, const std::string& path,
                  const std::set<std::string>& lines) {
    if (!op.is_object() || !op.contains("kind") ||
        !among({"candle", "indicator", "number"}, op["kind"])) {
        c.fault(path + ".kind", "Un opérande est une bougie, un indicateur ou un nombre.");
        return;
    }
    const auto kind = op["kind"].get<std::string>();
    if (kind == "candle") {
        if (!c.object(op, path, {"kind", "interval", "field", "back"})) return;
        if (op.contains("interval")) c.choice(op["interval"], path + ".interval", kIntervals);
        if (op.contains("field")) c.choice(op["field"], path + ".field", kFields);
        if (op.contains("back")) c.number(op["back"], path + ".back", 0, 200, true);
    } else if (kind == "indicator") {
        if (!c.object(op, path, {"kind", "line", "back"})) return;
        if (op.contains("line") &&
            (!op["line"].is_string() || !lines.count(op["line"].get<std::string>())))
            c.fault(path + ".line", "Cette ligne ne vient d'aucun indicateur du profil.");
        if (op.contains("back")) c.number(op["back"], path + ".back", 0, 200, true);
    } else {
        // What remains is a number, a constant to compare with, which has neither interval nor
        // back.
        if (!c.object(op, path, {"kind", "value"})) return;
        if (op.contains("value")) c.number(op["value"], path + ".value", -1e12, 1e12, false);
    }
}

// Lists the names that an indicator operand may use: the indicator's key, plus a suffix for kinds
// that yield several lines. An ema 50 on 4h gives just 4h.ema50, while a donchian 20 on 1h gives
// 1h.donchian20.upper and 1h.donchian20.lower. A value that is not a list gives an empty set, so
// no indicator operand can then match.
std::set<std::string> linesOf(const json& indicators) {
    std::set<std::string> out;
    if (!indicators.is_array()) return out;
    for (const auto& ind : indicators) {
        if (!ind.is_object() || !among(kIndicatorKinds, ind.value("kind", json())) ||
            !among(kIntervals, ind.value("interval", json())))
            continue;
        const auto key = indicatorKey(ind);
        const auto kind = ind["kind"].get<std::string>();
        if (kind == "bollinger") {
            for (const char* s : {".upper", ".middle", ".lower"}) out.insert(key + s);
        } else if (kind == "macd") {
            for (const char* s : {".macd", ".signal", ".histogram"}) out.insert(key + s);
        } else if (kind == "donchian") {
            for (const char* s : {".upper", ".lower"}) out.insert(key + s);
        } else {
            out.insert(key);
        }
    }
    return out;
}

// Rules come first because the examples and triggers below are checked against the ids collected
// from them, and triggers come last because they also need the indicator lines. Moving a block
// above its source would mark valid references as unknown.
void checkGuide(Checker& c, const json& g) {
    if (!c.object(g, "guide",
                  {"summary", "rules", "indicators", "useFunding", "examples", "clarifications",
                   "triggers"}))
        return;
    if (g.contains("summary")) c.text(g["summary"], "guide.summary", kMaxSummaryChars, false);
    // Declared outside the block on purpose: when the rules are missing or not a list it stays
    // empty, and ids cited further down are then marked as unknown.
    std::set<std::string> ruleIds;
    if (g.contains("rules") && c.array(g["rules"], "guide.rules", kMaxRules, "règles")) {
        for (std::size_t i = 0; i < g["rules"].size(); ++i) {
            const auto& r = g["rules"][i];
            const auto path = Checker::at("guide.rules", i);
            if (!c.object(r, path,
                          {"id", "kind", "text", "status", "origin", "replaces", "source"}))
                continue;
            // The id enters the set only once text() has confirmed a string. The second holder of
            // an id gets the fault, not the first.
            if (r.contains("id") && c.text(r["id"], path + ".id", 20, true) &&
                !ruleIds.insert(r["id"].get<std::string>()).second)
                c.fault(path + ".id", "Une autre règle porte déjà ce numéro.");
            if (r.contains("kind")) c.choice(r["kind"], path + ".kind", kRuleKinds);
            if (r.contains("text")) c.text(r["text"], path + ".text", 1000, true);
            if (r.contains("status")) c.choice(r["status"], path + ".status", kRuleStatuses);
            if (r.contains("origin")) c.choice(r["origin"], path + ".origin", kOrigins);
            // The key must be present, but null is accepted and means that the rule replaces
            // nothing.
            if (r.contains("replaces") && !r["replaces"].is_null())
                c.text(r["replaces"], path + ".replaces", 20, true);
            if (r.contains("source")) c.text(r["source"], path + ".source", 500, false);
        }
        // A second pass, since a rule may replace one that stands after it in the list: the set of
        // ids is complete only when the first loop has ended.
        for (std::size_t i = 0; i < g["rules"].size(); ++i) {
            const auto& r = g["rules"][i];
            if (r.is_object() && r.value("replaces", json()).is_string() &&
                !ruleIds.count(r["replaces"].get<std::string>()))
                c.fault(Checker::at("guide.rules", i) + ".replaces",
                        "Cette règle remplace une règle qui n'existe pas.");
        }
    }
    if (g.contains("indicators") &&
        c.array(g["indicators"], "guide.indicators", kMaxIndicators, "indicateurs")) {
        std::set<std::string> keys;
        for (std::size_t i = 0; i < g["indicators"].size(); ++i) {
            const auto path = Checker::at("guide.indicators", i);
            // indicatorKey reads its fields untested, so it runs only if checkIndicator added no
            // fault to this entry; the && below skips it otherwise. Two indicators are duplicates
            // when their keys are equal, as with ema 50 on 4h listed twice.
            const auto before = c.issues.size();
            checkIndicator(c, g["indicators"][i], path);
            if (c.issues.size() == before && !keys.insert(indicatorKey(g["indicators"][i])).second)
                c.fault(path, "Cet indicateur est déjà dans la liste.");
        }
    }
    if (g.contains("useFunding")) c.boolean(g["useFunding"], "guide.useFunding");
    // Shared by examples and triggers. An empty list passes; an entry that is not a string gets
    // the same message as an id that no rule bears.
    const auto knownRule = [&](const json& ids, const std::string& path) {
        if (!c.array(ids, path, kMaxRules, "règles")) return;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (!ids[i].is_string() || !ruleIds.count(ids[i].get<std::string>()))
                c.fault(Checker::at(path, i), "Aucune règle ne porte ce numéro.");
    };
    if (g.contains("examples") &&
        c.array(g["examples"], "guide.examples", kMaxExamples, "exemples")) {
        for (std::size_t i = 0; i < g["examples"].size(); ++i) {
            const auto& e = g["examples"][i];
            const auto path = Checker::at("guide.examples", i);
            if (!c.object(e, path, {"market", "interval", "time", "action", "note", "ruleIds"}))
                continue;
            if (e.contains("market") &&
                (!e["market"].is_string() || !market::findMarket(e["market"].get<std::string>())))
                c.fault(path + ".market", "Ce marché n'est pas dans la liste des marchés.");
            if (e.contains("interval")) c.choice(e["interval"], path + ".interval", kIntervals);
            if (e.contains("time")) {
                // Times are in milliseconds and must fall on a whole hour: 7,200,000 passes,
                // 7,201,000 does not. The type test has to stay first, because get() would throw
                // on a string.
                if (!e["time"].is_number_integer() || e["time"].get<long long>() < 0 ||
                    e["time"].get<long long>() % 3'600'000 != 0)
                    c.fault(path + ".time", "Une heure pile est attendue.");
            }
            if (e.contains("action")) c.choice(e["action"], path + ".action", kActions);
            if (e.contains("note")) c.text(e["note"], path + ".note", 1000, false);
            if (e.contains("ruleIds")) knownRule(e["ruleIds"], path + ".ruleIds");
        }
    }
    if (g.contains("clarifications") &&
        c.array(g["clarifications"], "guide.clarifications", kMaxClarifications, "questions")) {
        for (std::size_t i = 0; i < g["clarifications"].size(); ++i) {
            const auto& q = g["clarifications"][i];
            const auto path = Checker::at("guide.clarifications", i);
            if (!c.object(q, path, {"question", "answer", "askedBy"})) continue;
            if (q.contains("question")) c.text(q["question"], path + ".question", 1000, true);
            // An empty answer is valid here: it marks an open question, which pendingQuestions
            // counts later.
            if (q.contains("answer")) c.text(q["answer"], path + ".answer", 2000, false);
            if (q.contains("askedBy")) c.choice(q["askedBy"], path + ".askedBy", {"ai", "trader"});
        }
    }
    // An absent list is read as null, for which linesOf returns an empty set.
    const auto lines = linesOf(g.value("indicators", json()));
    if (g.contains("triggers") &&
        c.array(g["triggers"], "guide.triggers", kMaxTriggers, "déclencheurs")) {
        // Separate from ruleIds, so a trigger and a rule may bear the same id; only two triggers
        // may not.
        std::set<std::string> ids;
        for (std::size_t i = 0; i < g["triggers"].size(); ++i) {
            const auto& t = g["triggers"][i];
            const auto path = Checker::at("guide.triggers", i);
            if (!c.object(t, path, {"id", "side", "ruleIds", "conditions", "status", "note"}))
                continue;
            if (t.contains("id") && c.text(t["id"], path + ".id", 20, true) &&
                !ids.insert(t["id"].get<std::string>()).second)
                c.fault(path + ".id", "Un autre déclencheur porte déjà ce numéro.");
            if (t.contains("side")) c.choice(t["side"], path + ".side", {"long", "short"});
            if (t.contains("ruleIds")) knownRule(t["ruleIds"], path + ".ruleIds");
            if (t.contains("conditions") &&
                c.array(t["conditions"], path + ".conditions", 5, "conditions")) {
                // With the limit of 5 above, a trigger holds one to five conditions.
                if (t["conditions"].empty())
                    c.fault(path + ".conditions", "Au moins une condition.");
                for (std::size_t k = 0; k < t["conditions"].size(); ++k) {
                    const auto& cond = t["conditions"][k];
                    const auto cp = Checker::at(path + ".conditions", k);
                    if (!c.object(cond, cp, {"left", "comparison", "right", "factor"})) continue;
                    if (cond.contains("left")) checkOperand(c, cond["left"], cp + ".left", lines);
                    if (cond.contains("comparison"))
                        c.choice(cond["comparison"], cp + ".comparison", kComparisons);
                    if (cond.contains("right"))
                        checkOperand(c, cond["right"], cp + ".right", lines);
                    if (cond.contains("factor"))
                        c.number(cond["factor"], cp + ".factor", 0.01, 100, false);
                }
            }
            if (t.contains("status")) c.choice(t["status"], path + ".status", kRuleStatuses);
            if (t.contains("note")) c.text(t["note"], path + ".note", 500, false);
        }
    }
}

}  // namespace

// An empty result means that the content passed. Content that is not an object returns at once,
// with a single fault on the empty path.
std::vector<http::Issue> validateContent(const json& content) {
    Checker c;
    if (!c.object(content, "", {"name", "frame", "guide"})) return c.issues;
    if (content.contains("name")) c.text(content["name"], "name", 80, true);
    if (content.contains("frame")) checkFrame(c, content["frame"]);
    if (content.contains("guide")) checkGuide(c, content["guide"]);
    // This block reads the frame and the indicators without testing presence or type, so it can
    // run only on content with no fault so far. As a result its own faults appear once the others
    // are gone: with a frame of 1h alone, an ema on 4h is then marked at
    // guide.indicators[0].interval.
    if (c.issues.empty()) {
        // Intervals named elsewhere must be the frame's: the snapshot reads only those.
        std::set<std::string> frameIntervals;
        for (const auto& i : content["frame"]["intervals"])
            frameIntervals.insert(i.get<std::string>());
        const auto& ind = content["guide"]["indicators"];
        for (std::size_t i = 0; i < ind.size(); ++i)
            if (!frameIntervals.count(ind[i]["interval"].get<std::string>()))
                c.fault(Checker::at("guide.indicators", i) + ".interval",
                        "Cet intervalle n'est pas dans le cadre du profil.");
    }
    return c.issues;
}

std::string contentFingerprint(const json& content) { return rules::fingerprint(content); }

// Counts the AI's questions whose answer is empty or only white space; those asked by the trader
// are left out. Needs validated content, as the answer is read as a string without a test.
int pendingQuestions(const json& content) {
    int n = 0;
    for (const auto& q : content["guide"]["clarifications"])
        if (q["askedBy"] == "ai" &&
            q["answer"].get<std::string>().find_first_not_of(" \t\n\r") == std::string::npos)
            ++n;
    return n;
}

// Both conditions must hold: a proposed entry rule does not count, nor does a validated exit rule.
int validatedEntryRules(const json& content) {
    int n = 0;
    for (const auto& r : content["guide"]["rules"])
        if (r["status"] == "validated" && (r["kind"] == "entry_long" || r["kind"] == "entry_short"))
            ++n;
    return n;
}

// One validated trigger is enough, and an empty list gives false. readiness does not ask for this,
// so a profile can pass its checks without any trigger.
bool hasValidatedTriggers(const json& content) {
    for (const auto& t : content["guide"]["triggers"])
        if (t["status"] == "validated") return true;
    return false;
}

// Returns the same five checks in the same order whatever the input, so a caller can show a stable
// list. issuesFree must come from validating this very content, because it decides whether the
// content is read at all.
std::vector<Check> readiness(const json& content, bool issuesFree, bool backtested) {
    std::vector<Check> out;
    out.push_back({"fields", "Aucun champ n'est signalé", issuesFree});
    // Faulty content may lack the guide or hold other types in it, so the three checks that would
    // read it are reported as not met without looking.
    if (!issuesFree) {
        out.push_back({"described", "La stratégie est décrite dans tes mots", false});
        out.push_back({"rules", "Au moins une règle d'entrée est validée", false});
        out.push_back({"questions", "Les questions de l'IA ont leur réponse", false});
    } else {
        const auto& summary = content["guide"]["summary"].get_ref<const std::string&>();
        out.push_back({"described", "La stratégie est décrite dans tes mots",
                       summary.find_first_not_of(" \t\n\r") != std::string::npos});
        out.push_back(
            {"rules", "Au moins une règle d'entrée est validée", validatedEntryRules(content) > 0});
        out.push_back({"questions", "Les questions de l'IA ont leur réponse",
                       pendingQuestions(content) == 0});
    }
    // Taken from the caller as it is and independent of the faults: it can be true while the first
    // check is false.
    out.push_back({"backtest", "Un backtest est terminé sur ce contenu", backtested});
    return out;
}

// Starts from an explicit array so that an empty list of checks gives [] and not null.
json checksJson(const std::vector<Check>& checks) {
    json out = json::array();
    for (const auto& c : checks) out.push_back({{"id", c.id}, {"label", c.label}, {"ok", c.ok}});
    return out;
}

// An empty list gives true, so the answer means something only for a filled list such as the one
// from readiness.
bool allOk(const std::vector<Check>& checks) {
    return std::all_of(checks.begin(), checks.end(), [](const Check& c) { return c.ok; });
}

// Gives an indicator its identity, built from interval, kind and parameters: 4h.ema50,
// 1h.macd12_26_9, 1h.bollinger20_2. Duplicate detection and the line names cited by triggers both
// rest on this text, so changing its format would leave the operands of existing profiles pointing
// at no line. The kind, the interval and the numbers of that kind must be present.
std::string indicatorKey(const json& ind) {
    const auto kind = ind["kind"].get<std::string>();
    const auto interval = ind["interval"].get<std::string>();
    std::string params;
    if (kind == "bollinger") {
        const double sd = ind["stddev"].get<double>();
        // A whole deviation is written without decimals so that 2 and 2.0 share one key; 2.5 goes
        // from "2.500000" to "2.5". The point is kept, so a key can hold more than one and cannot
        // simply be split on points.
        auto sdText = sd == std::floor(sd) ? std::to_string(static_cast<int>(sd)) : [&] {
            auto s = std::to_string(sd);
            s.erase(s.find_last_not_of('0') + 1);
            return s;
        }();
        params = std::to_string(ind["period"].get<int>()) + "_" + sdText;
    } else if (kind == "macd") {
        params = std::to_string(ind["fast"].get<int>()) + "_" +
                 std::to_string(ind["slow"].get<int>()) + "_" +
                 std::to_string(ind["signal"].get<int>());
    } else {
        params = std::to_string(ind["period"].get<int>());
    }
    return interval + "." + kind + params;
}

// Expects one of kIntervals: 1d has no test of its own, so any other text would also read as a
// day.
std::string intervalLabel(const std::string& i) {
    if (i == "1m") return "1 min";
    if (i == "5m") return "5 min";
    if (i == "15m") return "15 min";
    if (i == "1h") return "1 h";
    if (i == "4h") return "4 h";
    return "1 jour";
}

// Same fall-through as intervalLabel. For 4h it gives 240 times 60,000, or 14,400,000 ms, and for
// 1d 86,400,000.
std::int64_t intervalMs(const std::string& i) {
    constexpr std::int64_t m = 60'000;
    if (i == "1m") return m;
    if (i == "5m") return 5 * m;
    if (i == "15m") return 15 * m;
    if (i == "1h") return 60 * m;
    if (i == "4h") return 240 * m;
    return 1440 * m;
}

namespace {

// Carries each key that checkFrame and checkGuide require, so a key added there must be added here
// too, or new profiles would start with a missing field. The lists are written as json::array()
// because an empty pair of braces would not give a list.
json baseContent(const std::string& name) {
    return {{"name", name},
            {"frame",
             {{"markets", {"BTC"}},
              {"intervals", {"1h"}},
              {"decisionInterval", "1h"},
              {"directions", "both"},
              {"sessions", json::array()},
              {"riskPerTradePct", 1},
              {"maxLeverage", 3},
              {"maxOpenPositions", 1},
              {"maxDailyLossPct", 3},
              {"takeProfitRequired", true}}},
            {"guide",
             {{"summary", ""},
              {"rules", json::array()},
              {"indicators", json::array()},
              {"useFunding", false},
              {"examples", json::array()},
              {"clarifications", json::array()},
              {"triggers", json::array()}}}};
}

}  // namespace

// Built on the first call, which C++ makes safe between threads, then kept until the program ends,
// so the reference stays valid for callers.
const std::vector<Template>& templates() {
    static const std::vector<Template> list = [] {
        std::vector<Template> out;
        out.push_back({"blank", "Profil vide",
                       "Un cadre par défaut (BTC, 1 h) et rien d'autre : tu décris tout.",
                       baseContent("Nouveau profil")});
        // Starts from the base content and changes only what differs, so risk limits, directions
        // and the 1h decision interval remain the defaults.
        auto trend = baseContent("Suivi de tendance");
        trend["frame"]["markets"] = {"BTC", "ETH"};
        // Widened from the default 1h because the ema below works on 4h; without 4h here,
        // validateContent would mark that indicator's interval.
        trend["frame"]["intervals"] = {"1h", "4h"};
        // The summary is filled but the rules stay empty, so readiness finds this profile
        // described yet still wants a validated entry rule.
        trend["guide"]["summary"] =
            "J'achète quand le prix repasse au-dessus de sa moyenne exponentielle 50 en 4 h. "
            "Je vends à découvert quand il repasse dessous. Je sors si le RSI 14 dépasse 75.";
        trend["guide"]["indicators"] = {{{"kind", "ema"}, {"interval", "4h"}, {"period", 50}},
                                        {{"kind", "rsi"}, {"interval", "1h"}, {"period", 14}},
                                        {{"kind", "atr"}, {"interval", "1h"}, {"period", 14}}};
        out.push_back({"trend", "Suivi de tendance",
                       "Deux marchés, une moyenne en 4 h, un RSI en 1 h : un exemple à adapter.",
                       trend});
        return out;
    }();
    return list;
}

// The pointer is to a string literal: it stays valid throughout the run and the caller has nothing
// to free.
const char* templatesDisclaimer() {
    return "Ancien modèle : l'IA lit le profil et décide elle-même, dans les épreuves et les "
           "backtests. Sur ce moteur, ces décisions viennent d'une simulation, pas d'un vrai "
           "modèle ; rien n'est une recommandation.";
}

}  // namespace tavro::profiles

/*
 * Turns a profile's JSON into the text an AI reads and plays that AI with fixed word matching and
 * indicator arithmetic, so the same input gives the same answer. runStep copies the content and
 * appends questions, rules or triggers to its guide. Questions and rules come from the summary's
 * sentences, triggers from entry rules already validated; since rules are added as proposed, their
 * status must change before the triggers step sees them. decide works from candles instead and
 * lets the frame refuse the result. Keys are read from const JSON without a check, so the content
 * must be complete before it gets here.
 */
#include "strategies/profiles/profile_model.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <set>

#include "ai/token_count.h"
#include "rules/indicators.h"
#include "strategies/agent/french_text.h"
#include "strategies/profiles/profile_content.h"

namespace tavro::profiles {
namespace {

using nlohmann::json;

// The folded words of a text, for the reader's look-ups.
std::vector<std::string> words(const std::string& text) {
    // Only the token texts are kept, so positions found later count words, not characters. The
    // word lists below are written in lower case without accents ("decouvert", "cloture") to match
    // them.
    std::vector<std::string> out;
    for (const auto& t : agent::tokenize(text)) out.push_back(t.text);
    return out;
}

// Whole words are compared, so "achats" does not match "achat": each form to recognise has to be
// listed by the caller.
bool has(const std::vector<std::string>& w, std::initializer_list<const char*> any) {
    for (const auto& x : w)
        for (const char* a : any)
            if (x == a) return true;
    return false;
}

// A run of words, in order, anywhere in `w`.
long find(const std::vector<std::string>& w, std::initializer_list<const char*> seq) {
    // Copied to strings so that std::equal compares the letters; two char pointers would compare
    // addresses.
    const std::vector<std::string> s(seq.begin(), seq.end());
    // An empty run would otherwise match at 0. The loop bound below keeps the whole run inside
    // `w`.
    if (s.empty() || w.size() < s.size()) return -1;
    for (std::size_t i = 0; i + s.size() <= w.size(); ++i)
        if (std::equal(s.begin(), s.end(), w.begin() + static_cast<long>(i)))
            return static_cast<long>(i);
    return -1;
}

// One such word anywhere is enough, whatever it bears on. questionsFor then asks about the
// sentence, and readCondition declines to translate it.
bool negated(const std::vector<std::string>& w) {
    return has(w, {"ne", "n", "pas", "jamais", "sauf", "aucun", "aucune", "ni"});
}

// Sentence numbers shown to the trader count this list, so blank pieces are dropped here before
// numbering. The view points into the string held by `content`, which outlives the loop.
std::vector<std::string> summarySentences(const json& content) {
    const auto& summary = content["guide"]["summary"].get_ref<const std::string&>();
    std::vector<std::string> out;
    for (const auto& p : agent::sentences(summary)) {
        auto s = agent::trimmed(std::string_view(summary).substr(p.begin, p.end - p.begin));
        if (!s.empty()) out.push_back(s);
    }
    return out;
}

std::string frameText(const json& f) {
    std::string markets;
    for (const auto& m : f["markets"])
        markets += (markets.empty() ? "" : ", ") + m.get<std::string>();
    std::string intervals;
    for (const auto& i : f["intervals"])
        intervals += (intervals.empty() ? "" : ", ") + intervalLabel(i.get<std::string>());
    // Any direction other than "long" or "short" is worded as both.
    const auto dir = f["directions"].get<std::string>();
    return "Marchés : " + markets + ". Intervalles : " + intervals +
           ". Décision : " + intervalLabel(f["decisionInterval"].get<std::string>()) + ". Sens : " +
           (dir == "long"    ? "achat seulement"
            : dir == "short" ? "vente seulement"
                             : "les deux") +
           ". Risque par trade : " + frenchNumber(f["riskPerTradePct"].get<double>(), 2) +
           " %, levier au plus " + frenchNumber(f["maxLeverage"].get<double>(), 1) + ", " +
           std::to_string(f["maxOpenPositions"].get<int>()) +
           " position(s) au plus, perte du jour au plus " +
           frenchNumber(f["maxDailyLossPct"].get<double>(), 2) + " %. Objectif " +
           (f["takeProfitRequired"].get<bool>() ? "obligatoire" : "facultatif") + ".";
}

std::string ruleKindWord(const std::string& k) {
    if (k == "entry_long") return "Entrée à l'achat";
    if (k == "entry_short") return "Entrée à la vente";
    if (k == "exit") return "Sortie";
    if (k == "invalidation") return "Invalidation";
    if (k == "avoid") return "À éviter";
    return "Autre";
}

std::string nextId(const json& list, char prefix) {
    // The next number follows the highest one in use, not the list's size: with R1 and R3 left
    // after a removal the result is R4, where counting would give R3 again. Ids with another
    // prefix or no readable number are skipped, and an empty list gives 1.
    int n = 0;
    for (const auto& r : list) {
        const auto& id = r["id"].get_ref<const std::string&>();
        if (id.size() > 1 && id[0] == prefix) {
            try {
                n = std::max(n, std::stoi(id.substr(1)));
            } catch (const std::exception&) {
            }
        }
    }
    return std::string(1, prefix) + std::to_string(n + 1);
}

// --- questions ---------------------------------------------------------------------------

std::vector<std::string> questionsFor(const json& content) {
    std::vector<std::string> out;
    const auto sentences = summarySentences(content);
    // With no sentence to examine, the checks below would all complain at once, so one open
    // question replaces them.
    if (sentences.empty()) {
        out.push_back("Décris ta stratégie dans tes mots : quand entres-tu, et dans quel sens ?");
        return out;
    }
    // These look-ups run over the whole summary: a single "stop" in any sentence settles the stop
    // question, however vague the sentence is.
    const auto all = words(content["guide"]["summary"].get<std::string>());
    if (!has(all, {"stop"}))
        out.push_back("Où places-tu ton stop, et à partir de quoi le calcules-tu ?");
    // A missing target is only worth asking about when the frame requires one.
    if (content["frame"]["takeProfitRequired"].get<bool>() &&
        !has(all, {"objectif", "cible", "tp", "target"}))
        out.push_back("Ton cadre demande un objectif : où le places-tu ?");
    if (!has(all, {"sors", "sortie", "sortir", "ferme", "clos"}))
        out.push_back("Quand sors-tu d'une position qui n'a touché ni le stop ni l'objectif ?");
    // The question quotes the sentence, so rewording that sentence later makes a new question,
    // while runStep recognises an unchanged one.
    for (std::size_t i = 0; i < sentences.size(); ++i)
        if (negated(words(sentences[i])))
            out.push_back("Tu écris « " + sentences[i] +
                          " » : dans quels cas exactement cette exception s'applique-t-elle ?");
    return out;
}

// --- rules --------------------------------------------------------------------------------

struct ReadKind {
    std::string kind;
    // Set only when a sentence both buys and sells; runStep then asks the trader to split it.
    bool mixed = false;
};

// The tests run from the most specific intent to the plainest. "Je sors de mon achat" contains a
// buying word, yet it must be read as an exit, so avoid, invalidation and exit are tested before
// the two sides.
ReadKind kindOf(const std::vector<std::string>& w) {
    const bool buy = has(w, {"achete", "acheter", "achat", "long"});
    // Selling short counts whatever else is said, but a bare "vends" next to "achete" is taken as
    // closing the purchase. "J'achète puis je vends" gives entry_long, while "j'achète ou je vends
    // à découvert" sets both sides and comes out mixed.
    const bool sell = find(w, {"vends", "a", "decouvert"}) >= 0 ||
                      find(w, {"vente", "a", "decouvert"}) >= 0 || has(w, {"short"}) ||
                      (has(w, {"vends", "vendre", "vente"}) && !has(w, {"achete", "achat"}));
    const bool exit = has(w, {"sors", "sortie", "sortir", "ferme", "coupe"});
    if (has(w, {"evite", "eviter"})) return {"avoid"};
    if (has(w, {"invalide", "invalidation", "annule"})) return {"invalidation"};
    if (exit) return {"exit"};
    if (buy && sell) return {"other", true};
    if (buy) return {"entry_long"};
    if (sell) return {"entry_short"};
    return {"other"};
}

// --- triggers -----------------------------------------------------------------------------

struct ReadComparison {
    std::string comparison;
    // Index of the first word of the comparison; -1 means none was read. readCondition uses it to
    // separate what stands before from what stands after.
    long at = -1;
};

ReadComparison comparisonIn(const std::vector<std::string>& w) {
    struct Form {
        std::initializer_list<const char*> words;
        const char* comparison;
    };
    // Order decides: the first form listed that occurs wins, not the first in the sentence.
    // Crossings must stay above the plain forms they contain, or "passe sous 30" would match
    // "sous" and become "<" instead of crosses_below.
    static const Form forms[] = {
        {{"repasse", "au", "dessus"}, "crosses_above"},
        {{"croise", "au", "dessus"}, "crosses_above"},
        {{"repasse", "en", "dessous"}, "crosses_below"},
        {{"repasse", "dessous"}, "crosses_below"},
        {{"croise", "sous"}, "crosses_below"},
        {{"passe", "sous"}, "crosses_below"},
        {{"au", "dessus"}, ">"},
        {{"depasse"}, ">"},
        {{"superieur"}, ">"},
        {{"en", "dessous"}, "<"},
        {{"sous"}, "<"},
        {{"inferieur"}, "<"},
    };
    for (const auto& f : forms)
        if (const long i = find(w, f.words); i >= 0) return {f.comparison, i};
    return {};
}

// The profile's indicator a rule's words name ("RSI 14", "moyenne exponentielle 50", "EMA 50"),
// when exactly one fits.
const json* indicatorIn(const std::vector<std::string>& w, const json& indicators, long after) {
    // Pointers into `indicators` are collected, so the result is valid only as long as that JSON
    // is neither changed nor destroyed.
    std::vector<const json*> found;
    for (const auto& ind : indicators) {
        const auto kind = ind["kind"].get<std::string>();
        std::vector<std::vector<std::string>> names;
        if (kind == "rsi")
            names = {{"rsi"}};
        else if (kind == "ema")
            names = {{"ema"}, {"moyenne", "exponentielle"}, {"moyenne", "mobile", "exponentielle"}};
        else if (kind == "sma")
            names = {{"sma"},
                     {"moyenne", "simple"},
                     {"moyenne", "mobile", "simple"},
                     {"moyenne", "mobile"}};
        else
            continue;
        // The period is compared as a word and must directly follow the name: "ema 50" fits an EMA
        // of period 50, "ema de 50" does not. This also keeps "moyenne mobile exponentielle 50"
        // from matching an SMA, as the word after "moyenne mobile" is not the period.
        const auto period = ind.contains("period") ? std::to_string(ind["period"].get<int>()) : "";
        for (const auto& n : names) {
            // Starts at `after`, with a negative value taken as 0. The strict bound leaves room
            // for the period word read after the name.
            for (std::size_t i = static_cast<std::size_t>(std::max(0L, after));
                 i + n.size() < w.size(); ++i) {
                if (!std::equal(n.begin(), n.end(), w.begin() + static_cast<long>(i))) continue;
                if (w[i + n.size()] == period) found.push_back(&ind);
            }
        }
    }
    // One indicator named twice counts once. Two different ones, such as the same EMA period on
    // two intervals, stay ambiguous and give null, because the interval is not looked for in the
    // words.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found.size() == 1 ? found[0] : nullptr;
}

// One entry rule read as one condition, or the reason it cannot be.
std::optional<json> readCondition(const std::string& text, const json& content, std::string& why) {
    // `why` is written only on the paths that return nothing; the caller reads it only then.
    const auto w = words(text);
    if (negated(w)) {
        why = "une négation ou une exception, que le moteur ne vérifie pas seul";
        return std::nullopt;
    }
    const auto cmp = comparisonIn(w);
    if (cmp.at < 0) {
        why = "aucune comparaison lue (au-dessus, sous, croise…)";
        return std::nullopt;
    }
    const auto& indicators = content["guide"]["indicators"];
    // `left` is searched from the first word, so it also sees what follows the comparison. If the
    // only indicator stands there, both pointers are equal and `left` is cleared. A `left` that
    // survives therefore means the sentence's one indicator begins before the comparison.
    const json* right = indicatorIn(w, indicators, cmp.at);
    const json* left = indicatorIn(w, indicators, 0);
    if (left == right) left = nullptr;
    if (left) {
        // "le RSI 14 passe sous 30": an indicator against a number after the comparison.
        for (std::size_t i = static_cast<std::size_t>(cmp.at); i < w.size(); ++i)
            if (!w[i].empty() && std::isdigit(static_cast<unsigned char>(w[i][0])) &&
                (!right || true)) {
                const auto key = indicatorKey(*left);
                // The first word starting with a digit that std::stod can convert becomes the
                // threshold; one out of its range throws and the search goes on. For "le RSI 14
                // passe sous 30" the search starts at "passe", so 14 is never taken for the
                // threshold and 30 is.
                try {
                    return json{{"left", {{"kind", "indicator"}, {"line", key}, {"back", 0}}},
                                {"comparison", cmp.comparison},
                                {"right", {{"kind", "number"}, {"value", std::stod(w[i])}}},
                                {"factor", 1}};
                } catch (const std::exception&) {
                }
            }
    }
    // The price word may stand anywhere in the sentence. The close is taken on the indicator's own
    // interval, so both sides of the comparison follow the same candles.
    if (right && has(w, {"prix", "cours", "cloture"})) {
        return json{{"left",
                     {{"kind", "candle"},
                      {"interval", (*right)["interval"]},
                      {"field", "close"},
                      {"back", 0}}},
                    {"comparison", cmp.comparison},
                    {"right", {{"kind", "indicator"}, {"line", indicatorKey(*right)}, {"back", 0}}},
                    {"factor", 1}};
    }
    why = "aucun indicateur du profil ne correspond exactement à ce qui est écrit";
    return std::nullopt;
}

std::string operandText(const json& op) {
    const auto k = op["kind"].get<std::string>();
    // Numbers return before `back` is read, because readCondition writes number operands without
    // that key.
    if (k == "number") return frenchNumber(op["value"].get<double>(), 2);
    const int back = op["back"].get<int>();
    const auto ago = back ? " il y a " + std::to_string(back) + " bougie(s)" : std::string();
    if (k == "candle") {
        const auto f = op["field"].get<std::string>();
        const auto name = f == "open"    ? "ouverture"
                          : f == "high"  ? "plus haut"
                          : f == "low"   ? "plus bas"
                          : f == "close" ? "clôture"
                                         : "volume";
        return std::string(name) + " (" + intervalLabel(op["interval"].get<std::string>()) + ")" +
               ago;
    }
    return op["line"].get<std::string>() + ago;
}

std::string comparisonText(const std::string& c) {
    if (c == "crosses_above") return "croise au-dessus de";
    if (c == "crosses_below") return "croise sous";
    // Signs such as ">" and "<" are shown as they are.
    return c;
}

}  // namespace

AiView aiView(const json& content) {
    // Each optional section is built apart and gets its heading only if it has content, so the
    // text never shows an empty title. Triggers are not part of it.
    AiView v;
    std::string text = "Profil « " + content["name"].get<std::string>() + " ».\n" +
                       frameText(content["frame"]) + "\n";
    const auto& summary = content["guide"]["summary"].get_ref<const std::string&>();
    if (!summary.empty()) text += "\nLa stratégie dans les mots du trader :\n" + summary + "\n";
    std::string rules;
    for (const auto& r : content["guide"]["rules"]) {
        // Any status other than validated is left out and counted, whatever the rule's kind.
        if (r["status"] != "validated") {
            ++v.excludedRules;
            continue;
        }
        ++v.validatedRules;
        rules += r["id"].get<std::string>() + " (" + ruleKindWord(r["kind"].get<std::string>()) +
                 ") : " + r["text"].get<std::string>() + "\n";
    }
    if (!rules.empty()) text += "\nRègles validées :\n" + rules;
    std::string inds;
    for (const auto& ind : content["guide"]["indicators"]) inds += "- " + indicatorKey(ind) + "\n";
    if (!inds.empty()) text += "\nIndicateurs :\n" + inds;
    std::string answers;
    for (const auto& q : content["guide"]["clarifications"])
        if (!q["answer"].get<std::string>().empty())
            answers += "Q : " + q["question"].get<std::string>() +
                       "\nR : " + q["answer"].get<std::string>() + "\n";
    if (!answers.empty()) text += "\nPrécisions :\n" + answers;
    std::string examples;
    for (const auto& e : content["guide"]["examples"])
        examples +=
            "- " + e["market"].get<std::string>() + " " + utcLabel(e["time"].get<std::int64_t>()) +
            " : " + e["action"].get<std::string>() +
            (e["note"].get<std::string>().empty() ? ""
                                                  : " (" + e["note"].get<std::string>() + ")") +
            "\n";
    if (!examples.empty()) text += "\nExemples :\n" + examples;
    v.text = text;
    return v;
}

StepResult runStep(const std::string& task, const json& content) {
    StepResult out;
    // Additions go to this copy, while the text sent and the sentences are read from the untouched
    // `content`. What the step adds therefore cannot influence what it reads.
    out.content = content;
    out.sentProfile = aiView(content).text;
    auto& guide = out.content["guide"];
    std::string written;
    if (task == "questions") {
        out.instructions =
            "Repère ce qui est flou ou manque dans ce profil et pose une question par point ; ne "
            "tranche jamais à la place du trader.";
        for (const auto& q : questionsFor(content)) {
            ++out.returned;
            // Running the step again on an unchanged profile adds nothing, since the same text is
            // already there. Skipped questions still count in `returned`: four asked with one
            // known gives returned 4 and added 3.
            const bool known =
                std::any_of(guide["clarifications"].begin(), guide["clarifications"].end(),
                            [&](const json& c) { return c["question"] == q; });
            if (known || guide["clarifications"].size() >= kMaxClarifications) continue;
            guide["clarifications"].push_back({{"question", q}, {"answer", ""}, {"askedBy", "ai"}});
            ++out.added;
            written += q + "\n";
        }
    } else if (task == "rules") {
        out.instructions =
            "Réécris la stratégie en règles numérotées, une phrase du trader par règle, sans rien "
            "ajouter qu'il n'a écrit.";
        const auto sentences = summarySentences(content);
        for (std::size_t i = 0; i < sentences.size(); ++i) {
            const auto w = words(sentences[i]);
            const auto read = kindOf(w);
            ++out.returned;
            // A mixed sentence is reported but not dropped: it goes on below and can be added with
            // the kind "other", which the triggers step ignores.
            if (read.mixed)
                out.untranslatable.push_back(
                    "Phrase " + std::to_string(i + 1) + " : « " + sentences[i] +
                    " » mêle l'achat et la vente ; écris-la en deux phrases.");
            const bool known =
                std::any_of(guide["rules"].begin(), guide["rules"].end(),
                            [&](const json& r) { return r["text"] == sentences[i]; });
            // A sentence already present is not proposed again, whatever the status of its rule.
            // At the limit the loop goes on, so `returned` and the mixed reports stay complete.
            if (known || guide["rules"].size() >= kMaxRules) continue;
            guide["rules"].push_back(
                {{"id", nextId(guide["rules"], 'R')},
                 {"kind", read.kind},
                 {"text", sentences[i]},
                 {"status", "proposed"},
                 {"origin", "ai"},
                 {"replaces", nullptr},
                 {"source", "Ta description, phrase " + std::to_string(i + 1)}});
            ++out.added;
            written += sentences[i] + "\n";
        }
    } else {
        // Any task name other than "questions" and "rules" ends up here.
        out.instructions =
            "Traduis chaque règle d'entrée validée en conditions que le moteur vérifie seul ; dis "
            "lesquelles ne se traduisent pas.";
        // Triggers of any status count here, so a rule whose trigger is still proposed is not
        // translated twice. uncoveredRules is stricter and counts validated triggers only.
        std::set<std::string> covered;
        for (const auto& t : guide["triggers"])
            for (const auto& id : t["ruleIds"]) covered.insert(id.get<std::string>());
        for (const auto& r : content["guide"]["rules"]) {
            if (r["status"] != "validated" ||
                (r["kind"] != "entry_long" && r["kind"] != "entry_short"))
                continue;
            const auto id = r["id"].get<std::string>();
            if (covered.count(id)) continue;
            std::string why;
            const auto cond = readCondition(r["text"].get<std::string>(), content, why);
            // A rule that cannot be read is explained to the trader and is not counted in
            // `returned`.
            if (!cond) {
                out.untranslatable.push_back(id + " : " + why + ".");
                continue;
            }
            ++out.returned;
            if (guide["triggers"].size() >= kMaxTriggers) continue;
            // The braces around `id` and `*cond` build arrays of one element, the shape that
            // triggerTexts and uncoveredRules loop over. A translated trigger thus has one rule
            // and one condition.
            guide["triggers"].push_back({{"id", nextId(guide["triggers"], 'D')},
                                         {"side", r["kind"] == "entry_long" ? "long" : "short"},
                                         {"ruleIds", {id}},
                                         {"conditions", {*cond}},
                                         {"status", "proposed"},
                                         {"note", "Traduit de " + id + " ; à valider."}});
            ++out.added;
            written += cond->dump() + "\n";
        }
    }
    // The explanations are part of the answer too, so they count in the output tokens.
    for (const auto& u : out.untranslatable) written += u + "\n";
    out.inputTokens = ai::countTokens(out.instructions) + ai::countTokens(out.sentProfile);
    out.outputTokens = ai::countTokens(written);
    return out;
}

// Triggers are worded whatever their status. Conditions are joined with "et", matching
// triggerHolds, which needs all of them.
json triggerTexts(const json& content) {
    json out = json::object();
    for (const auto& t : content["guide"]["triggers"]) {
        std::string text;
        for (const auto& c : t["conditions"]) {
            if (!text.empty()) text += " et ";
            text += operandText(c["left"]) + " " +
                    comparisonText(c["comparison"].get<std::string>()) + " " +
                    operandText(c["right"]);
            // The factor is shown after the right operand and left out when it is 1, the value
            // readCondition writes.
            if (c["factor"].get<double>() != 1)
                text += " × " + frenchNumber(c["factor"].get<double>(), 2);
        }
        out[t["id"].get<std::string>()] = (t["side"] == "long" ? "Achat si " : "Vente si ") + text;
    }
    return out;
}

// A rule stays in this list while its trigger is only proposed, even though runStep no longer
// translates it.
std::vector<std::string> uncoveredRules(const json& content) {
    std::set<std::string> covered;
    for (const auto& t : content["guide"]["triggers"])
        if (t["status"] == "validated")
            for (const auto& id : t["ruleIds"]) covered.insert(id.get<std::string>());
    std::vector<std::string> out;
    for (const auto& r : content["guide"]["rules"])
        if (r["status"] == "validated" &&
            (r["kind"] == "entry_long" || r["kind"] == "entry_short") &&
            !covered.count(r["id"].get<std::string>()))
            out.push_back(r["id"].get<std::string>());
    return out;
}

ModelDecision decide(int model, const json& content, const Histories& h, std::int64_t t,
                     const std::string& snapshotText) {
    // One EMA period per decision model, in the order of kDecisionModels; the two lists must keep
    // the same length and order. `model` must not be negative; 4 wraps round to 1, so period 10.
    static const int periods[] = {20, 10, 50};
    const auto& f = content["frame"];
    // Throws std::out_of_range if the histories lack the decision interval.
    const auto& hist = h.at(f["decisionInterval"].get<std::string>());
    ModelDecision out;
    const long i = hist.indexAt(t);
    const int period = periods[model % 3];
    const auto name = kDecisionModels[static_cast<std::size_t>(model) % kDecisionModels.size()];
    json d{{"entry", "none"},    {"stopPrice", nullptr}, {"targetPrice", nullptr},
           {"exitLong", false},  {"exitShort", false},   {"rulesCited", json::array()},
           {"justification", ""}};
    std::string why;
    // Leaves room for the EMA and the 14-candle RSI and ATR to warm up: period 20 needs index 35,
    // so 36 candles. It also catches -1, when no candle has closed yet. The decision then keeps
    // its defaults, with no entry and no exit.
    if (i < period + 15) {
        why = "pas assez de bougies pour lire la tendance";
    } else {
        // Indicators over the window that ends at the instant only: nothing after it is read.
        const long from = std::max(0L, i - 300);
        const std::vector<double> close(hist.close.begin() + from, hist.close.begin() + i + 1);
        const std::vector<double> high(hist.high.begin() + from, hist.high.begin() + i + 1);
        const std::vector<double> low(hist.low.begin() + from, hist.low.begin() + i + 1);
        const double c = close.back(), e = rules::ema(close, period).back(),
                     r = rules::rsi(close, 14).back(), a = rules::atr(high, low, close, 14).back();
        const int dec = hist.priceDecimals;
        std::string side = "none";
        // Follows the trend unless RSI says it is stretched. A close of 105 over an average of 100
        // gives long at RSI 60 but nothing at RSI 75; a close equal to the average gives nothing.
        if (c > e && r < 70)
            side = "long";
        else if (c < e && r > 30)
            side = "short";
        // With no side this falls to entry_short without effect, since `cited` is used only when a
        // side is set.
        const auto kind = side == "long" ? "entry_long" : "entry_short";
        std::vector<std::string> cited;
        for (const auto& rule : content["guide"]["rules"])
            if (rule["status"] == "validated" && rule["kind"] == kind)
                cited.push_back(rule["id"].get<std::string>());
        why = "clôture " + frenchNumber(c, dec) + (c > e ? " au-dessus de" : " sous") +
              " sa moyenne exponentielle " + std::to_string(period) + " (" + frenchNumber(e, dec) +
              "), RSI 14 à " + frenchNumber(r, 1);
        // The entry must rest on at least one validated rule of its side, even though the rule's
        // text is not checked. The exits below do not depend on this.
        if (side != "none" && cited.empty()) {
            why += " ; aucune règle d'entrée validée dans ce sens, donc rien";
            side = "none";
        }
        d["exitLong"] = r > 75 || c < e;
        d["exitShort"] = r < 25 || c > e;
        if (side != "none") {
            // With a close of 100 and an ATR of 2, a long gets stop 97 and target 106, a short
            // stop 103 and target 94: the target is twice as far as the stop.
            const double stop = side == "long" ? c - 1.5 * a : c + 1.5 * a;
            const double target = side == "long" ? c + 3 * a : c - 3 * a;
            const double scale = std::pow(10.0, dec);
            d["stopPrice"] = std::round(stop * scale) / scale;
            d["targetPrice"] = std::round(target * scale) / scale;
            d["rulesCited"] = cited;
            why += " ; stop à 1,5 ATR, objectif à 3 ATR";
        }
        // The proposed side stays in the decision even if the frame refuses it; only
        // effectiveEntry falls back to "none", so both can be shown.
        d["entry"] = side;
        // The frame has the last word on what the model proposes.
        const auto dir = f["directions"].get<std::string>();
        if (side == "long" && dir == "short")
            out.refusals.push_back("L'achat n'est pas permis par le cadre.");
        if (side == "short" && dir == "long")
            out.refusals.push_back("La vente n'est pas permise par le cadre.");
        // No sessions means no limit on hours. The instant `t` is tested, in UTC.
        if (side != "none" && !f["sessions"].empty()) {
            const std::time_t s = t / 1000;
            std::tm tm{};
            gmtime_r(&s, &tm);
            // tm_wday counts Sunday as 0; the days compared here run from 1 for Monday to 7 for
            // Sunday.
            const int day = tm.tm_wday == 0 ? 7 : tm.tm_wday;
            char hhmm[6];
            std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", tm.tm_hour, tm.tm_min);
            bool inside = false;
            for (const auto& sess : f["sessions"]) {
                const bool dayOk = std::any_of(sess["days"].begin(), sess["days"].end(),
                                               [&](const json& x) { return x.get<int>() == day; });
                // Zero-padded "HH:MM" texts sort like times, so comparing strings is enough if the
                // sessions use the same form. The start is included and the end is not: 17:00 is
                // outside 09:00 to 17:00.
                if (dayOk && sess["start"].get<std::string>() <= hhmm &&
                    hhmm < sess["end"].get<std::string>())
                    inside = true;
            }
            if (!inside) out.refusals.push_back("Hors des plages horaires du cadre (UTC).");
        }
        out.effectiveEntry = out.refusals.empty() ? side : "none";
    }
    d["justification"] =
        "Simulation " + name + " : " + why +
        ". Ce modèle simulé suit une tendance calculée ; il ne lit pas le texte de tes règles.";
    out.decision = d;
    // snapshotText serves only for this count; the choice above comes from the candles.
    out.inputTokens = ai::countTokens(snapshotText) + ai::countTokens(aiView(content).text);
    out.outputTokens = ai::countTokens(d.dump());
    return out;
}

}  // namespace tavro::profiles

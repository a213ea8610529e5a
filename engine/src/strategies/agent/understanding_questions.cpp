/*
 * Decides what to ask the trader, and turns the answers back into points. askQuestions builds the
 * rules from the points, asks for the essentials they lack, then about refused conditions and
 * judgments, and leaves the set in c.questions. applyAnswers takes that set out, finds each
 * answer's question by its index, and settles, sets aside or reopens the point the question names.
 * The status of a point links the two: asked while its question is out, toAsk again when no usable
 * answer came.
 */
#include <algorithm>

#include "rules/intervals.h"
#include "rules/validate.h"
#include "strategies/agent/french_text.h"
#include "strategies/agent/understanding.h"
#include "strategies/agent/understanding_draft.h"

namespace tavro::agent {
namespace {

using nlohmann::json;
using namespace understanding;

// Reuses a pending point of the slot, so asking again doesn't pile up points. The reference points
// into c.points and is lost at the next push_back: finish with it before asking for another slot.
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

// The first text of each option is also the answer: applyAnswers gets it back in a.selected and
// reads it like a sentence of the trader. A reworded option must therefore still be readable for
// its slot. A slot not listed here gets the risk question. The points are left empty for the
// caller to fill.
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

// applyAnswers compares the selected texts with kDrop alone. The other two have no test of their
// own and follow the path taken when nothing is dropped.
const char* kKeep = "Le garder comme jugement";
const char* kDrop = "L'écarter";
const char* kRephrase = "Je la reformule";

// A condition the engine refuses (it can never hold, or excludes another one of its entry).
Question conditionQuestion(const Point& p, const std::string& why) {
    // "refused" is not the slot of the point: it picks the branch of applyAnswers that handles the
    // answer.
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

// The words now come from a chat message, so the file and page of the earlier source are cleared.
// The id and the topic stay as they were, and a new point must get them from the caller.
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

}  // namespace

void askQuestions(Conversation& c) {
    // Taken once, before any point is added below: the tests on rules see the state before the
    // questions.
    const auto rules = buildRules(c, "x");
    std::vector<Question> items;
    auto ask = [&](const std::string& slot, const std::string& topic) {
        auto& p = missingPoint(c, slot, topic);
        auto q = essentialQuestion(slot);
        q.points.push_back(p.id);
        p.status = status::asked;
        items.push_back(std::move(q));
    };
    if (!rules.contains("market")) ask("market", "Marché");
    if (!rules.contains("timeframe")) ask("timeframe", "Unité de temps");
    if (!rules.contains("entries")) ask("condition", "Condition d'entrée");
    // Before any entry, a stop already said is not asked again.
    const bool stopSaid = std::any_of(c.points.begin(), c.points.end(), [](const Point& p) {
        return p.slot == "stop" && settled(p.status) && !p.value.is_null();
    });
    // One entry without a stop is enough to ask, even if the others have theirs.
    const bool stopMissing = rules.contains("entries")
                                 ? std::any_of(rules["entries"].begin(), rules["entries"].end(),
                                               [](const json& e) { return !e.contains("stop"); })
                                 : !stopSaid;
    if (stopMissing) ask("stop", "Stop");
    // Sizing that holds only something else, such as a leverage, still leaves the risk to ask.
    if (!rules.contains("sizing") || !rules["sizing"].contains("riskPct")) ask("risk", "Risque");
    const bool sideAsked = std::any_of(c.points.begin(), c.points.end(), [](const Point& p) {
        return p.slot == "side" && pending(p.status);
    });
    // A pending side point is reused. With a conflict alone there is none, so ask adds a new
    // point, and the question just pushed gets a wording that explains why it comes back.
    if (sideAsked || directionOf(c).conflict) {
        ask("side", "Sens");
        if (!sideAsked)
            items.back().question =
                "Tu as exclu le sens que tu avais dit : dans quel sens entres-tu ?";
    }
    // The conditions the validator refuses are asked about, each with the point that wrote it.
    Origins origins;
    const auto traced = rulesOf(c, "x", {}, &origins);
    // Issues are matched by their exact path. One whose path no point wrote raises no question
    // here.
    for (const auto& issue : rules::validate(traced)) {
        const auto from = origins.find(issue.path);
        if (from == origins.end()) continue;
        for (auto& p : c.points)
            if (p.id == from->second && !pending(p.status)) {
                // The note carries the validator's message to conditionQuestion, which quotes it
                // as the reason.
                p.note = issue.message;
                p.status = status::toAsk;
            }
    }
    // A refused condition waits with its value until the trader sets it aside or rephrases it.
    for (auto& p : c.points)
        if (pending(p.status) && !p.value.is_null() && items.size() < 8 &&
            (p.slot.starts_with("condition") || p.slot == "forbid" || p.slot == "exit")) {
            // The non-null value tells a refused condition from the empty point of the "condition"
            // question above. The essentials fill at most 6 of the 8 places, which leaves room for
            // at least two conditions. Those beyond the limit stay pending for a later set.
            items.push_back(conditionQuestion(p, p.note));
            p.status = status::asked;
        }
    // Judgments come last and only while the set has fewer than 6 questions: after 5 essentials
    // and 1 refused condition, none is asked this time.
    for (auto& p : c.points)
        if (p.slot == "judgment" && pending(p.status) && items.size() < 6) {
            items.push_back(judgmentQuestion(p));
            p.status = status::asked;
        }
    if (items.empty()) {
        c.questions.reset();
        return;
    }
    // The counter moves only when a set is really asked: after two sets, the next one is "Q3".
    c.questions = QuestionSet{"Q" + std::to_string(++c.questionSets), std::move(items)};
}

// Without an open set nothing changes, so the same answers applied a second time have no effect.
AnswerOutcome applyAnswers(Conversation& c, const std::vector<Answer>& answers, int message) {
    AnswerOutcome out;
    if (!c.questions) return out;
    // Copied before the reset, because the loops below still read the questions.
    const auto set = *c.questions;
    c.questions.reset();
    // Looks points up by id, since c.points can grow and move while answers are applied.
    auto point = [&](const std::string& id) -> Point* {
        for (auto& p : c.points)
            if (p.id == id) return &p;
        return nullptr;
    };
    for (const auto& a : answers) {
        // The index counts from 0 within the set; at() throws std::out_of_range past the last
        // question.
        const auto& q = set.items.at(a.index);
        Point* p = q.points.empty() ? nullptr : point(q.points.front());
        if (!p) continue;
        // A rephrasing in which a condition can be read wins over kDrop when both are given. With
        // neither, the point goes back to toAsk and the header is reported as unclear.
        if (q.slot == "refused") {
            const bool drop =
                std::find(a.selected.begin(), a.selected.end(), kDrop) != a.selected.end();
            const auto found = a.other.empty() ? std::vector<Finding>{} : readDescription(a.other);
            const auto numeric = std::find_if(
                found.begin(), found.end(), [](const Finding& f) { return f.slot == "condition"; });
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
        // This branch always settles the point. Free text that reads as a condition replaces the
        // judgment; otherwise it is set aside on kDrop, and kept as a judgment in every other
        // case.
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
            p->status = drop ? status::setAside : status::judgment;
            out.settled.push_back(p->id);
            continue;
        }
        std::vector<std::string> texts = a.selected;
        if (!a.other.empty()) texts.push_back(a.other);
        bool first = true;
        for (const auto& text : texts) {
            std::vector<Finding> found;
            // A bare market name or interval is tried first, as it may not read as a sentence.
            // Being first in found, it is the one a single-choice question keeps.
            if (q.slot == "market") {
                if (const auto code = marketCode(trimmed(text)); !code.empty())
                    found.push_back({"market", "Marché", text, code, {}, {}});
            } else if (q.slot == "timeframe" && rules::intervalMs(trimmed(text))) {
                found.push_back({"timeframe", "Unité de temps", text, trimmed(text), {}, {}});
            }
            // Findings for other slots are ignored: a market named in the answer about the stop
            // doesn't change the market.
            for (auto& f : readDescription(text))
                if (f.slot == q.slot && !f.value.is_null()) found.push_back(std::move(f));
            if (found.empty()) continue;
            for (const auto& f : found) {
                // The first finding settles the question's own point. Further ones become new
                // points only for a multiple choice: if two conditions are ticked and each reads
                // as one, the first fills the waiting point and the second gets its own id.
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
                    // push_back may have moved the points, which would leave p dangling for the
                    // next finding.
                    p = point(q.points.front());
                }
                if (!q.multiSelect) break;
            }
        }
        // Nothing selected or nothing readable: the point waits again.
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

}  // namespace tavro::agent

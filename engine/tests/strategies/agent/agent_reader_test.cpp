/*
 * Feeds French descriptions of trading strategies to SimulatedAgent and checks what comes back:
 * points with a slot, a value and a status, questions about what is missing, a draft whose lines
 * spell out the rules, and a reply. One turn is a TurnInput planned on top of a Conversation, so
 * tests with several turns pass the earlier plan.after back in with a new message or with answers.
 * The two large tables compare whole lists of question headers and rule lines, so an extra,
 * missing or reordered one fails the case. The other tests follow answers, judgements, files,
 * pasted templates and the settings the reader chose by itself.
 */
#include <gtest/gtest.h>

#include "rules/lines.h"
#include "strategies/agent/french_text.h"
#include "strategies/agent/simulated_agent.h"
#include "strategies/library/templates.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

// A fixed time in milliseconds, which keeps the clock out of the plans made by readMessage and out
// of the file records.
constexpr std::int64_t kNow = 1'780'000'000'000;

// Plans one typed message, as message 1 of an empty conversation unless told otherwise. For a
// second message, pass the first plan's after as before and a higher message number. Answers to
// questions do not go through here; those tests fill a TurnInput themselves.
TurnPlan readMessage(const std::string& text, const Conversation& before = {}, int message = 1,
                     std::vector<std::pair<rules::FileRecord, std::string>> files = {}) {
    TurnInput in;
    in.message = message;
    in.text = text;
    in.files = std::move(files);
    in.strategyName = "Essai";
    in.nowMs = kNow;
    // The agent is created for this call alone, so what it knows of earlier turns comes through
    // before.
    return SimulatedAgent().plan(before, in);
}

// Returns the first point with this slot, or null if there is none. Points that were replaced or
// set aside stay in the list, so after a change the first match can be the old point, and the
// newest has to be found another way. The pointer leads into c.points, so the conversation must
// outlive it.
const Point* pointFor(const Conversation& c, const std::string& slot) {
    for (const auto& p : c.points)
        if (p.slot == slot) return &p;
    return nullptr;
}

// Gives the headers in the order the questions are asked. A conversation without questions gives
// an empty list, so comparing with {} checks that nothing is asked.
std::vector<std::string> headers(const Conversation& c) {
    std::vector<std::string> out;
    if (c.questions)
        for (const auto& q : c.questions->items) out.push_back(q.header);
    return out;
}

// One description and what a first message with it must produce. The points listed are a sample
// that must be present, whereas the questions and the lines are compared in full.
struct Case {
    const char* text;
    std::vector<std::pair<std::string, json>> points;  // slot and value, among the points
    // Headers in the order asked; empty means that nothing may be asked.
    std::vector<std::string> questions;
    std::vector<std::string> lines;  // empty: the draft is not valid yet
};

// What the reader makes of French descriptions: their points, the questions for what they leave
// out, and the rules they become.
TEST(AgentReader, DescriptionsBecomePointsQuestionsAndRules) {
    // Some values are not in the words. A bare RSI becomes RSI 14, an ATR stop uses ATR 14,
    // "moyenne à 50" becomes an SMA 50, "daily" becomes 1d and "H1" becomes 1h. For SOL one
    // crossing is given for both directions, so the short entry gets it reversed, EMA 20 under EMA
    // 50. The break of a 20-candle high is read on the channel of one candle earlier: the current
    // channel includes the current candle's high, and a close cannot pass above that.
    const std::vector<Case> cases = {
        {"Je trade le BTC en 4h. J'achète quand le RSI passe sous 30 et que le prix est au-dessus "
         "de la SMA 200. "
         "Stop à 1,5 ATR, objectif 2R. Je risque 1 % du capital.",
         {{"market", "BTC"},
          {"timeframe", "4h"},
          {"side", "long"},
          {"target", {{"kind", "r"}, {"times", 2}}},
          {"risk", 1}},
         {},
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1\u00A0% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand ses 2 conditions sont vraies à la "
          "clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Condition E1 : la clôture est au-dessus de la SMA 200.",
          "Stop E1 : 1,5 × l'ATR 14 sous le prix d'entrée.",
          "Objectif E1 : 2\u00A0R au-dessus du prix d'entrée."}},
        {"Sur ETH en 1h, j'entre quand le prix croise au-dessus de la moyenne à 50.",
         {{"condition",
           {{"left", {{"candle", "close"}}},
            {"op", "crosses_above"},
            {"right", {{"indicator", "sma"}, {"period", 50}}}}},
          {"side", "long"}},
         {"Stop", "Risque"},
         {}},
        {"Long et short sur SOL en 15m : l'EMA 20 croise au-dessus de l'EMA 50. Stop 2 %, TP 4 %, "
         "0,5 % du capital par trade.",
         {{"side", "both"},
          {"stop", {{"kind", "percent"}, {"percent", 2}}},
          {"target", {{"kind", "percent"}, {"percent", 4}}}},
         {},
         {"Marché : SOL en bougies 15m.",
          "Taille : chaque trade risque 0,5\u00A0% du capital jusqu'au stop.",
          "Entrée L1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition L1 : l'EMA 20 passe au-dessus de l'EMA 50.",
          "Stop L1 : 2\u00A0% sous le prix d'entrée.",
          "Objectif L1 : 4\u00A0% au-dessus du prix d'entrée.",
          "Entrée S1 : vente à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition S1 : l'EMA 20 passe sous l'EMA 50.",
          "Stop S1 : 2\u00A0% au-dessus du prix d'entrée.",
          "Objectif S1 : 4\u00A0% sous le prix d'entrée."}},
        {"J'achète la cassure du plus haut des 20 dernières bougies sur BTC en daily, stop sous le "
         "plus bas des 10 "
         "dernières bougies, risque 1 %. Je sors quand le RSI dépasse 70. Pas de trade avant une "
         "annonce de la Fed.",
         {{"exit",
           {{"left", {{"indicator", "rsi"}, {"period", 14}}},
            {"op", "crosses_above"},
            {"right", 70}}},
          {"judgment", "Pas de trade avant une annonce de la Fed"}},
         {"Jugement"},
         {"Marché : BTC en bougies 1d.",
          "Taille : chaque trade risque 1\u00A0% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : la clôture passe au-dessus du haut du canal de Donchian 20 d'il y a 1 "
          "bougie.",
          "Stop E1 : au niveau du bas du canal de Donchian 10 à la clôture du signal.",
          "Sortie E1 : à l'ouverture suivante quand le RSI 14 passe au-dessus de 70."}},
        {"Je vends le xyz:GOLD en H1 quand le RSI 7 est supérieur à 80. Stop 1 %, levier 3, risque "
         "0,25 % du compte.",
         {{"market", "xyz:GOLD"},
          {"timeframe", "1h"},
          {"side", "short"},
          {"leverage", 3},
          {"risk", 0.25},
          {"condition",
           {{"left", {{"indicator", "rsi"}, {"period", 7}}}, {"op", ">"}, {"right", 80}}}},
         {},
         {"Marché : xyz:GOLD en bougies 1h.",
          "Taille : chaque trade risque 0,25\u00A0% du capital jusqu'au stop, avec un levier de 3 "
          "au plus.",
          "Entrée E1 : vente à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 7 est au-dessus de 80.",
          "Stop E1 : 1\u00A0% au-dessus du prix d'entrée."}},
        {"Bonjour, je débute.", {}, {"Marché", "Unité de temps", "Entrée", "Stop", "Risque"}, {}},
        {"J'entre sur le nuage Ichimoku.",
         {{"unsupported", nullptr}},
         {"Marché", "Unité de temps", "Entrée", "Stop", "Risque"},
         {}},
    };
    for (const auto& c : cases) {
        // All cases share the checks below, so the description is added to each failure message.
        SCOPED_TRACE(c.text);
        const auto plan = readMessage(c.text);
        const auto& after = plan.after;
        for (const auto& [slot, value] : c.points) {
            // Slot and value have to match on the same point, and that point must cite message 1,
            // the number readMessage uses, unless its status says that it was filled in by
            // default.
            const bool found =
                std::any_of(after.points.begin(), after.points.end(), [&](const Point& p) {
                    return p.slot == slot && p.value == value &&
                           (p.source.message == 1 || p.status == status::byDefault);
                });
            EXPECT_TRUE(found) << slot << " " << value;
        }
        // The order counts too: for "Bonjour, je débute." the market comes first and the risk
        // last.
        EXPECT_EQ(headers(after), c.questions);
        if (c.lines.empty()) {
            // Both outcomes are accepted here, no draft at all or a draft that is not valid.
            EXPECT_TRUE(!after.draft || !after.draft->valid);
        } else {
            // An ASSERT, because the next line dereferences the draft. When it fails the test
            // function returns, so the remaining cases do not run.
            ASSERT_TRUE(after.draft && after.draft->valid);
            EXPECT_EQ(after.draft->lines, c.lines);
        }
        // Every point a question is about waits for the trader; every other one is settled or
        // aside.
        for (const auto& p : after.points) {
            // Works from the questions back to the point by its id, then compares the result with
            // the status stored on the point. The equality catches both errors: a question about a
            // point that is not marked as asked, and a point marked as asked that no question
            // mentions.
            const bool asked = after.questions &&
                               std::any_of(after.questions->items.begin(),
                                           after.questions->items.end(), [&](const Question& q) {
                                               return std::find(q.points.begin(), q.points.end(),
                                                                p.id) != q.points.end();
                                           });
            EXPECT_EQ(asked, p.status == status::asked) << p.id;
        }
        if (after.questions)
            for (const auto& q : after.questions->items) {
                // A question offers two to four options and names at least one point. The ids in
                // points are what links an answer to the point it settles.
                EXPECT_GE(q.options.size(), 2u);
                EXPECT_LE(q.options.size(), 4u);
                EXPECT_FALSE(q.points.empty());
            }
        EXPECT_EQ(plan.reply.find("Claude"), std::string::npos);
    }
}

TEST(AgentReader, EachRuleLineTracesBackToItsPoint) {
    // Four short sentences that leave nothing to ask, so each point can be compared with the line
    // it produced.
    const auto plan = readMessage("BTC en 4h. RSI sous 30. Stop à 2 %. Risque 1 % du capital.");
    ASSERT_TRUE(plan.after.draft && plan.after.draft->valid);
    // Without a verb, "RSI sous 30" is read as a state, "est sous 30". With "passe sous 30", as in
    // other cases, the line describes a crossing instead.
    EXPECT_EQ(pointFor(plan.after, "condition")->rules,
              std::vector<std::string>{"Condition E1 : le RSI 14 est sous 30."});
    EXPECT_EQ(pointFor(plan.after, "stop")->rules,
              std::vector<std::string>{"Stop E1 : 2\u00A0% sous le prix d'entrée."});
    // words keeps what the trader wrote, without the period 14 that the reader added in the rule
    // line.
    EXPECT_EQ(pointFor(plan.after, "condition")->words, "RSI sous 30");
    // A later message that changes the risk replaces the earlier point.
    const auto later = readMessage("Finalement 0,5 % du capital par trade.", plan.after, 2);
    const auto& points = later.after.points;
    // The replaced point stays in the list, and pointFor finds it because it comes first. Its
    // replacement is the last point.
    const auto* earlier = pointFor(later.after, "risk");
    EXPECT_EQ(earlier->source.message, 1);
    // A replaced point keeps its source but gives up its rule lines, so the size line in the draft
    // traces back to the new risk alone.
    EXPECT_TRUE(earlier->rules.empty());
    // The note names the replacement by its id, which lets a reader of the list follow the change
    // from 1 % to 0,5 %.
    EXPECT_EQ(earlier->note, "Remplacé par " + points.back().id + ".");
    EXPECT_EQ(points.back().source.message, 2);
    EXPECT_EQ(
        points.back().rules,
        std::vector<std::string>{"Taille : chaque trade risque 0,5 % du capital jusqu'au stop."});
}

TEST(AgentReader, AnswersSettleTheirPoints) {
    const auto first =
        readMessage("Sur ETH en 1h, j'entre quand le prix croise au-dessus de la moyenne à 50.");
    // An ASSERT, since the lines below pick the questions by position: 0 is the stop and 1 is the
    // risk.
    ASSERT_EQ(headers(first.after), (std::vector<std::string>{"Stop", "Risque"}));
    // The id is kept so that the same point can be found after the answers. Settling a question
    // has to update that point under the same id, not add another one.
    const auto stopId = first.after.questions->items[0].points[0];
    const auto riskId = first.after.questions->items[1].points[0];

    TurnInput in;
    in.message = 2;
    // This turn carries answers and no typed text.
    in.answered = true;
    in.strategyName = "Essai";
    // Each answer holds the index of its question, the options chosen and a free text. The stop is
    // settled by an option and the risk by a sentence, from which 0,75 % has to be read.
    in.answers = {{0, {"Stop à 1,5 × l'ATR 14"}, ""}, {1, {}, "je dirais 0,75 % de mon capital"}};
    // Planned on first.after, because the indexes in the answers refer to the questions of that
    // conversation.
    const auto second = SimulatedAgent().plan(first.after, in);
    for (const auto& id : {stopId, riskId}) {
        const auto p = std::find_if(second.after.points.begin(), second.after.points.end(),
                                    [&](const Point& q) { return q.id == id; });
        // Must hold before p is dereferenced below.
        ASSERT_NE(p, second.after.points.end());
        EXPECT_EQ(p->status, status::translated) << id;
        // The source moves from message 1, where the point was missing, to message 2, where its
        // value was given.
        EXPECT_EQ(p->source.message, 2);
        EXPECT_FALSE(p->rules.empty()) << id;
    }
    // With both points settled the list of questions is absent.
    EXPECT_FALSE(second.after.questions);
    ASSERT_TRUE(second.after.draft && second.after.draft->valid);
    EXPECT_EQ(second.after.draft->lines[1],
              "Taille : chaque trade risque 0,75\u00A0% du capital jusqu'au stop.");
    // Nothing waits for the trader any more and the draft is valid, so nothing blocks.
    EXPECT_TRUE(readiness(second.after, false).ready);

    // An answer the reader cannot use leaves its point pending and asks again.
    in.answers = {{0, {}, "je ne sais pas"}, {1, {"1 % du capital"}, ""}};
    // Starts from first.after again, so both questions are still open and the earlier answers do
    // not count. The risk is settled by its option, while "je ne sais pas" gives no stop, so that
    // one question comes back.
    const auto unclear = SimulatedAgent().plan(first.after, in);
    EXPECT_EQ(headers(unclear.after), std::vector<std::string>{"Stop"});
    const auto ready = readiness(unclear.after, false);
    EXPECT_FALSE(ready.ready);
    // The blocking message begins with the id of the waiting point, the same id as before the
    // unusable answer.
    EXPECT_EQ(ready.blocking.front(), stopId + " attend la réponse du trader…");
}

TEST(AgentReader, JudgementsAreConfirmedOrSetAside) {
    const auto first = readMessage(
        "BTC en 1h, RSI sous 30, stop 2 %, risque 1 %. J'attends que le contexte soit haussier.");
    // The market, entry, stop and risk are all there. The sentence about the context cannot be
    // written as a rule, so it is the one thing asked about.
    ASSERT_EQ(headers(first.after), std::vector<std::string>{"Jugement"});
    TurnInput in;
    in.message = 2;
    in.answered = true;
    in.strategyName = "Essai";
    in.answers = {{0, {"Le garder comme jugement"}, ""}};
    const auto kept = SimulatedAgent().plan(first.after, in);
    ASSERT_TRUE(kept.after.draft && kept.after.draft->valid);
    // A judgement that is kept makes the strategy "hybrid", because part of the decision stays
    // outside the written rules.
    EXPECT_EQ(kept.after.draft->strategyType, "hybrid");
    EXPECT_EQ(pointFor(kept.after, "judgment")->status, status::judgment);
    // The same input is used again with the other choice and planned from first.after, so the kept
    // judgement has no effect on this branch.
    in.answers = {{0, {"L'écarter"}, ""}};
    const auto dropped = SimulatedAgent().plan(first.after, in);
    // Without the judgement the same rules make a "systematic" strategy.
    EXPECT_EQ(dropped.after.draft->strategyType, "systematic");
    // The point is marked as set aside and stays in the list, which is why pointFor still finds
    // it.
    EXPECT_EQ(pointFor(dropped.after, "judgment")->status, status::setAside);
}

TEST(AgentReader, FilesAreReadWhenTextAndSaidUnreadableOtherwise) {
    // The name ends in .pdf but the type is plain text. This file must be read, so the name cannot
    // be what decides.
    rules::FileRecord notes{"fi_0000000000000001",
                            "notes.pdf",
                            "text/plain; charset=utf-8",
                            "text",
                            40,
                            std::nullopt,
                            kNow,
                            false,
                            std::nullopt};
    // A file whose type is PDF. The content passed with it below contains "RSI sous 20", which
    // would show up as a condition if it were read.
    rules::FileRecord scan{
        "fi_0000000000000002", "plan.pdf", "application/pdf", "pdf", 900, 3, kNow, false,
        std::nullopt};
    // The message itself is empty, so whatever is found has to come from the files.
    const auto plan = readMessage(
        "", {}, 1, {{notes, "Marché : BTC. Stop à 3 %."}, {scan, "%PDF-1.7 RSI sous 20"}});
    const auto* market = pointFor(plan.after, "market");
    ASSERT_NE(market, nullptr);
    // A point taken from a file cites the file's id and no message number.
    EXPECT_EQ(market->source.file, notes.id);
    EXPECT_EQ(market->source.message, std::nullopt);
    // The point is there because the entry is still missing, but its value is null.
    EXPECT_TRUE(
        pointFor(plan.after, "condition")->value.is_null());  // nothing is taken from the PDF
    EXPECT_NE(plan.reply.find("Je ne sais pas lire le contenu de plan.pdf"), std::string::npos);
    // Both files are listed, including the one whose content could not be used.
    EXPECT_EQ(plan.filesRead, (std::vector<std::string>{notes.id, scan.id}));
    EXPECT_EQ(plan.calls.size(), 4u);  // the message, two files, the rules
    // The simulated calls are recorded like others but cost nothing.
    for (const auto& call : plan.calls) EXPECT_EQ(call.costMicroUsd, 0);
}

}  // namespace
}  // namespace tavro::agent

namespace tavro::agent {
namespace {

// A template written into a message the way the maker writes it is read back whole, and what the
// trader changes applies on top.
TEST(AgentReader, APastedTemplateIsReadBackWithTheTradersChange) {
    // Each template goes full circle: its rules are written as French lines, the lines are pasted
    // into a message, and the message is read back into rules.
    for (const auto& t : rules::templates()) {
        SCOPED_TRACE(t.id);
        // The same function writes the expected lines further down, so the comparison is between
        // rules and does not depend on how a sentence is worded.
        const auto lines = rules::lines(t.rules);
        // The opening sentence gives the template's name, market and timeframe; the rule lines
        // follow, each as a dash item.
        std::string text = "Je pars du modèle « " + t.rules["name"].get<std::string>() + " » (" +
                           t.rules["market"].get<std::string>() + " · " +
                           t.rules["timeframe"].get<std::string>() + ") :\n";
        for (const auto& line : lines) text += "- " + line + "\n";
        // The change comes after the template's lines and has to win over the risk they state.
        text += "\nCe que je veux changer : risque 0,5 % du capital";
        const auto plan = readMessage(text);
        ASSERT_TRUE(plan.after.draft) << plan.reply;
        // On failure the message shows the strategy that was built, which tells a misread line
        // from a missing one.
        ASSERT_TRUE(plan.after.draft->valid) << plan.after.draft->strategy.dump();
        // A copy, so the template itself keeps its own risk. With one field changed, equal lines
        // show both that the change was applied and that the rest of the template was left as it
        // was.
        auto expected = t.rules;
        expected["sizing"]["riskPct"] = 0.5;
        EXPECT_EQ(plan.after.draft->lines, rules::lines(expected));
        // A template is complete, so reading it back must leave nothing to ask.
        EXPECT_FALSE(plan.after.questions);
    }
}

}  // namespace
}  // namespace tavro::agent

namespace tavro::agent {
namespace {

// One description and the full result expected from it. Nothing may be lost silently: what does
// not become a line has to be asked about or named in the reply.
struct Said {
    const char* text;
    std::vector<std::string> lines;      // the draft's lines; empty: no valid draft
    // Questions and a valid draft can go together. "Je vends aussi" leaves the buying entry
    // written and asks "Sens" about the other side.
    std::vector<std::string> questions;  // the headers asked
    // Naming does not rule out a valid draft either: "Pas de trade le week-end" is quoted in the
    // reply while the three conditions beside it are written.
    std::vector<std::string> named;      // words the reply names as not understood
};

// Spellings looked for in the message and then in the output. The search is case-sensitive, and an
// indicator said in other words, such as "moyenne", is not covered by it.
const char* kIndicatorWords[] = {"RSI",  "EMA", "SMA",          "Bollinger", "Donchian",
                                 "MACD", "ATR", "stochastique", "Ichimoku",  "VWAP"};

// Everyday French descriptions: the rules they become are exactly what was said, and whatever
// was not read exactly is asked or named, never written as a rule.
TEST(AgentReader, EverydayDescriptionsAreReadExactlyOrAsked) {
    // Rule lines put a no-break space between a number and "%" or "R". Expected lines need the
    // same character, since an ordinary space would make the comparison fail.
    const std::string nbsp = "\u00A0";
    // A forbidden state becomes its contrary with equality included: "jamais quand le prix est
    // sous la SMA 200" requires a close above or at the SMA 200. A forbidden crossing, as with the
    // MACD, is named and the rest is still written. For both directions the RSI threshold is
    // mirrored around 50, so passing under 30 becomes passing above 70, as 100 - 30 = 70. When two
    // conditions exclude each other, such as RSI under 30 and above 70, the first is written and
    // the second is asked about.
    const std::vector<Said> cases = {
        // A negated direction excludes its side; it never becomes the direction.
        {"BTC en 4h. J'achète quand le RSI passe sous 30. Je ne vends jamais à découvert. Stop "
         "2 %, risque 1 %.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        {"BTC 1h. J'achète quand le RSI passe sous 30. Pas de short. Sans levier. Stop 2 %, pas "
         "d'objectif, risque 1 %.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp +
              "% du capital jusqu'au stop, avec un levier de 1 au plus.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        // A forbidden condition alone is no entry; with one, it filters it by its contrary.
        {"BTC en 4h. Je n'achète jamais quand le RSI est au-dessus de 70. Stop 2 %, risque 1 %.",
         {},
         {"Entrée"},
         {}},
        {"BTC en 4h. J'achète quand le RSI passe sous 30, mais jamais quand le prix est sous la "
         "SMA 200. Stop 2 %, risque 1 %.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand ses 2 conditions sont vraies à la "
          "clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Condition E1 : la clôture est au-dessus ou au niveau de la SMA 200.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        {"ETH en 1h. J'achète quand le RSI passe sous 30. Je ne trade jamais quand le volume est "
         "sous sa moyenne. Stop 2 %, risque 1 %.",
         {"Marché : ETH en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand ses 2 conditions sont vraies à la "
          "clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Condition E1 : le volume est au-dessus ou au niveau de la moyenne du volume sur 20 "
          "bougies.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        {"BTC 1h. J'achète quand le RSI passe sous 30 sans que le prix soit sous la SMA 200, "
         "stop 2 %, risque 1 %, je ne shorte jamais.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand ses 2 conditions sont vraies à la "
          "clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Condition E1 : la clôture est au-dessus ou au niveau de la SMA 200.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        // "Ne … que" restricts, it does not negate.
        {"BTC 1h. Je ne prends que des longs quand le RSI passe sous 30. Stop 2 %, risque 1 %.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        // What a negation cannot say as a rule is named and asked.
        {"BTC en 4h. J'achète quand le RSI passe sous 30. Je n'achète jamais quand le MACD passe "
         "au-dessus de 0. Stop 2 %, risque 1 %.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {"« Je n'achète jamais quand le MACD passe au-dessus de 0 »"}},
        {"BTC en 4h, RSI sous 30, sans stop. Je ne risque jamais plus de 2 % par trade.",
         {},
         {"Stop", "Risque"},
         {"« sans stop »", "« Je ne risque jamais plus de 2 % par trade »"}},
        {"Je ne trade pas le BTC. ETH en 1h, RSI sous 30, stop 2 %, risque 1 %.",
         {"Marché : ETH en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 est sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {"« Je ne trade pas le BTC »"}},
        // A threshold carries over a coordinated phrase when one value alone can be meant; two
        // directions with their own conditions are two entries.
        {"RSI 14 sur ETH en 1h : achat sous 30, vente au-dessus de 70. Stop 2 %, risque 1 %.",
         {"Marché : ETH en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée L1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition L1 : le RSI 14 est sous 30.",
          "Stop L1 : 2" + nbsp + "% sous le prix d'entrée.",
          "Entrée S1 : vente à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition S1 : le RSI 14 est au-dessus de 70.",
          "Stop S1 : 2" + nbsp + "% au-dessus du prix d'entrée."},
         {},
         {}},
        {"Je trade ETH en 1h. J'achète quand le RSI 7 passe au-dessus de 20 et je vends quand il "
         "passe sous 80. Stop 2 %, risque 1 %.",
         {"Marché : ETH en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée L1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition L1 : le RSI 7 passe au-dessus de 20.",
          "Stop L1 : 2" + nbsp + "% sous le prix d'entrée.",
          "Entrée S1 : vente à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition S1 : le RSI 7 passe sous 80.",
          "Stop S1 : 2" + nbsp + "% au-dessus du prix d'entrée."},
         {},
         {}},
        {"BTC 4h. Achat quand l'EMA 20 croise au-dessus de l'EMA 50, vente quand elle croise en "
         "dessous. Stop à 2 ATR, risque 0,5 %.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 0,5" + nbsp + "% du capital jusqu'au stop.",
          "Entrée L1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition L1 : l'EMA 20 passe au-dessus de l'EMA 50.",
          "Stop L1 : 2 × l'ATR 14 sous le prix d'entrée.",
          "Entrée S1 : vente à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition S1 : l'EMA 20 passe sous l'EMA 50.",
          "Stop S1 : 2 × l'ATR 14 au-dessus du prix d'entrée."},
         {},
         {}},
        // A threshold with no value to carry, or another value before it, is not guessed.
        {"BTC 1h. Achat sous 30. Stop 2 %, risque 1 %.", {}, {"Entrée"}, {"« sous 30 »"}},
        {"BTC 1h. J'achète quand le stochastique passe sous 20. Stop 2 %, risque 1 %.",
         {},
         {"Entrée"},
         {"« stochastique »"}},
        {"BTC 1h. J'achète quand le RSI passe sous 30, et le stochastique sous 20. Stop 2 %, "
         "risque 1 %.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {"« stochastique »"}},
        // One direction with conditions and the other without: asked.
        {"BTC 1h. J'achète quand le RSI passe sous 30. Je vends aussi. Stop 2 %, risque 1 %.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {"Sens"},
         {}},
        // Both ways said for one set of conditions mirrors them.
        {"BTC 1h. Dans les deux sens : le RSI passe sous 30. Stop 2 %, risque 1 %.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée L1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition L1 : le RSI 14 passe sous 30.",
          "Stop L1 : 2" + nbsp + "% sous le prix d'entrée.",
          "Entrée S1 : vente à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition S1 : le RSI 14 passe au-dessus de 70.",
          "Stop S1 : 2" + nbsp + "% au-dessus du prix d'entrée."},
         {},
         {}},
        // A named indicator is kept; a break of the channel that holds the candle is read on the
        // channel before it.
        {"BTC en 1d. J'achète quand la clôture casse le plus haut de Donchian 20. Stop 2 %, "
         "risque 1 %.",
         {"Marché : BTC en bougies 1d.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : la clôture passe au-dessus du haut du canal de Donchian 20 d'il y a 1 "
          "bougie.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        {"BTC daily, j'achète la cassure du plus haut des 55 dernières bougies, stop sous le plus "
         "bas des 20 dernières bougies, risque 2 %.",
         {"Marché : BTC en bougies 1d.",
          "Taille : chaque trade risque 2" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : la clôture passe au-dessus du haut du canal de Donchian 55 d'il y a 1 "
          "bougie.",
          "Stop E1 : au niveau du bas du canal de Donchian 20 à la clôture du signal."},
         {},
         {}},
        {"BTC 4h. J'achète quand la clôture casse le plus haut de la bougie précédente. Stop 2 %, "
         "risque 1 %.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : la clôture passe au-dessus du plus haut d'il y a 1 bougie.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        // A condition that can never hold is asked about, not written.
        {"BTC 4h. J'achète quand le prix casse le plus haut. Stop 2 %, risque 1 %.",
         {},
         {"Condition"},
         {}},
        {"BTC 4h. J'achète quand le RSI est sous 30 et que le RSI est au-dessus de 70. Stop 2 %, "
         "risque 1 %.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 est sous 30.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {"Condition"},
         {}},
        // A stop said plainly is read wherever it stands.
        {"BTC en 1h. J'achète quand le RSI passe sous 30. Je risque 1 % du capital avec un stop à "
         "4 %.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 4" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        // Before any entry, a stop said is not asked again; a distance with a level is.
        {"Stop 4 %.", {}, {"Marché", "Unité de temps", "Entrée", "Risque"}, {}},
        {"BTC en 1h. J'achète quand le RSI passe sous 30. Stop 4 % sous le plus bas, risque 1 %.",
         {},
         {"Stop"},
         {}},
        {"BTC en 1h, RSI sous 30. Stop 4 % / objectif 8 %, 1 % de risque par trade.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 est sous 30.",
          "Stop E1 : 4" + nbsp + "% sous le prix d'entrée.",
          "Objectif E1 : 8" + nbsp + "% au-dessus du prix d'entrée."},
         {},
         {}},
        {"BTC en 1h. J'achète quand le RSI passe sous 30 avec un stop 4 %. Risque 1 % du capital.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe sous 30.",
          "Stop E1 : 4" + nbsp + "% sous le prix d'entrée."},
         {},
         {}},
        {"BTC en 1h. J'achète quand le RSI passe sous 30, stop 2 % ou 3 %, risque 1 %.",
         {},
         {"Stop"},
         {"« 3 »"}},
        // The usual descriptions.
        {"Sur BTC en 4h, j'achète quand la SMA 50 croise au-dessus de la SMA 200. Stop 3 %, "
         "objectif 6 %, risque 1 % du capital.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : la SMA 50 passe au-dessus de la SMA 200.",
          "Stop E1 : 3" + nbsp + "% sous le prix d'entrée.",
          "Objectif E1 : 6" + nbsp + "% au-dessus du prix d'entrée."},
         {},
         {}},
        {"SOL en 15 minutes. J'achète quand le prix touche la bande de Bollinger basse, objectif "
         "la bande médiane. Stop 1,5 %, risque 1 %.",
         {"Marché : SOL en bougies 15m.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le plus bas est sous ou au niveau de la bande de Bollinger basse (20, "
          "2).",
          "Stop E1 : 1,5" + nbsp + "% sous le prix d'entrée.",
          "Objectif E1 : suit la bande de Bollinger médiane (20, 2), à chaque clôture."},
         {},
         {}},
        {"Je trade BTC en 4h, achat quand le RSI passe sous 25 et que la clôture est au-dessus de "
         "l'EMA 200, stop 1,5 ATR, objectif 2R, risque 1 %.",
         {"Marché : BTC en bougies 4h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand ses 2 conditions sont vraies à la "
          "clôture.",
          "Condition E1 : le RSI 14 passe sous 25.",
          "Condition E1 : la clôture est au-dessus de l'EMA 200.",
          "Stop E1 : 1,5 × l'ATR 14 sous le prix d'entrée.",
          "Objectif E1 : 2" + nbsp + "R au-dessus du prix d'entrée."},
         {},
         {}},
        {"BTC 1h. J'achète quand le volume dépasse sa moyenne sur 20 bougies et que le RSI est "
         "sous 40. Stop 2 %, objectif 3R, risque 1 %. Je sors au bout de 24 bougies.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand ses 2 conditions sont vraies à la "
          "clôture.",
          "Condition E1 : le volume passe au-dessus de la moyenne du volume sur 20 bougies.",
          "Condition E1 : le RSI 14 est sous 40.",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée.",
          "Objectif E1 : 3" + nbsp + "R au-dessus du prix d'entrée.",
          "Durée maximale E1 : 24 bougies."},
         {},
         {}},
        {"Je vends l'ETH en 4h quand le RSI 14 dépasse 75, je sors quand il repasse sous 50. Stop "
         "2,5 %, 0,5 % du capital par trade, levier 3.",
         {"Marché : ETH en bougies 4h.",
          "Taille : chaque trade risque 0,5" + nbsp +
              "% du capital jusqu'au stop, avec un levier de 3 au plus.",
          "Entrée E1 : vente à l'ouverture suivante quand sa condition est vraie à la clôture.",
          "Condition E1 : le RSI 14 passe au-dessus de 75.",
          "Stop E1 : 2,5" + nbsp + "% au-dessus du prix d'entrée.",
          "Sortie E1 : à l'ouverture suivante quand le RSI 14 passe sous 50."},
         {},
         {}},
        {"BTC 1h. J'achète quand le RSI(7) passe sous 30 et que le MACD (8, 21, 5) est au-dessus "
         "de 0, et la clôture au-dessus de la bande de Bollinger haute (20, 2,5). Stop 2 %, "
         "risque 1 %. Pas de trade le week-end.",
         {"Marché : BTC en bougies 1h.",
          "Taille : chaque trade risque 1" + nbsp + "% du capital jusqu'au stop.",
          "Entrée E1 : achat à l'ouverture suivante quand ses 3 conditions sont vraies à la "
          "clôture.",
          "Condition E1 : le RSI 7 passe sous 30.",
          "Condition E1 : la ligne MACD (8, 21, 5) est au-dessus de 0.",
          "Condition E1 : la clôture est au-dessus de la bande de Bollinger haute (20, 2,5).",
          "Stop E1 : 2" + nbsp + "% sous le prix d'entrée."},
         {},
         {"« Pas de trade le week-end »"}},
        // "ou" between conditions is two entries, which the trader says one by one.
        {"ETH 4h. J'achète quand le RSI est sous 30 ou quand le prix touche la bande basse. Stop "
         "2 %, risque 1 %.",
         {},
         {"Entrée"},
         {"« J'achète quand le RSI est sous 30 ou quand le prix touche la bande basse »"}},
        {"BTC 1h. J'achète et je vends quand le MACD croise sa ligne de signal. Stop 2 %, risque "
         "1 %.",
         {},
         {"Entrée"},
         {"« MACD »"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto plan = readMessage(c.text);
        const auto& after = plan.after;
        // Compared even when the draft is valid, so an unnecessary question fails the case as much
        // as a missing one.
        EXPECT_EQ(headers(after), c.questions);
        if (c.lines.empty()) {
            // The text after << is evaluated only on failure, and failure here means that a draft
            // exists, so the dereference holds.
            EXPECT_TRUE(!after.draft || !after.draft->valid) << after.draft->strategy.dump();
        } else {
            // Here a failure can also mean that there is no draft, so the message checks for one
            // before printing it.
            ASSERT_TRUE(after.draft && after.draft->valid)
                << (after.draft ? after.draft->strategy.dump() : "");
            EXPECT_EQ(after.draft->lines, c.lines);
        }
        for (const auto& words : c.named) {
            // Finds where the reply starts saying what it could not translate. The phrase is then
            // searched from that position on, so a quotation earlier in the reply does not count.
            const auto said = plan.reply.find("Je ne sais pas encore traduire ");
            // An ASSERT, because said is used as a start position in the next search.
            ASSERT_NE(said, std::string::npos) << plan.reply;
            EXPECT_NE(plan.reply.find(words, said), std::string::npos) << plan.reply;
        }
        // Every number and indicator of the message is in the rules, in a point the rules are
        // waiting for, or in the reply.
        std::string written = plan.reply;
        // Points that are translated or waiting for an answer count as accounted for. A point with
        // another status, such as one set aside, does not, so its numbers have to appear
        // elsewhere. The newline keeps digits from two pieces from joining into a number that
        // nobody wrote.
        for (const auto& p : after.points)
            if (p.status == status::translated || p.status == status::asked)
                written += "\n" + p.words;
        // The lines are added even if the draft is not valid.
        if (after.draft)
            for (const auto& line : after.draft->lines) written += "\n" + line;
        if (after.questions)
            for (const auto& q : after.questions->items) written += "\n" + q.question;
        // Splits the message with the project's own tokenizer, and tokens that are not numbers are
        // skipped.
        for (const auto& tok : tokenize(c.text)) {
            if (!tok.number) continue;
            // Cuts the number out of the message by the token's offsets, so a decimal comma stays
            // as typed and matches the comma used in the rule lines.
            const auto spelled = std::string(c.text).substr(tok.begin, tok.end - tok.begin);
            // This asks only that the digits appear somewhere. Whether each number has the right
            // role is checked by the comparison of lines above.
            EXPECT_NE(written.find(spelled), std::string::npos) << spelled;
        }
        for (const auto* name : kIndicatorWords) {
            // Only indicators that the description mentions are required. One quoted in the reply
            // as not understood, like "stochastique", satisfies the check as well.
            if (std::string(c.text).find(name) != std::string::npos) {
                EXPECT_NE(written.find(name), std::string::npos) << name;
            }
        }
    }
}

TEST(AgentReader, TheDirectionAskedIsSettledByTheAnswer) {
    // Buying has a condition of its own and selling has none, so the reader cannot tell whether
    // the second direction should mirror the first.
    const auto first = readMessage(
        "BTC 1h. J'achète quand le RSI passe sous 30. Je vends aussi. "
        "Stop 2 %, risque 1 %.");
    ASSERT_EQ(headers(first.after), std::vector<std::string>{"Sens"});
    // In the table above, the same text gives a valid draft with a buying entry. Validity is not
    // enough: an open question keeps the strategy from being ready.
    EXPECT_FALSE(readiness(first.after, false).ready);
    TurnInput in;
    in.message = 2;
    in.answered = true;
    in.strategyName = "Essai";
    // The answer is one of the options offered, and there is no free text.
    in.answers = {{0, {"Les deux sens"}, ""}};
    const auto both = SimulatedAgent().plan(first.after, in);
    ASSERT_TRUE(both.after.draft && both.after.draft->valid);
    EXPECT_FALSE(both.after.questions);
    // The single buying entry has become two entries, because the trader asked for both
    // directions.
    EXPECT_EQ(both.after.draft->strategy["entries"].size(), 2u);
    EXPECT_TRUE(readiness(both.after, false).ready);

    // A side excluded after it was said is asked again.
    const auto sells = readMessage(
        "BTC 1h. Je vends quand le RSI passe au-dessus de 70. Stop 2 %, "
        "risque 1 %.");
    // Message 1 had selling as its one direction and message 2 rules it out. No direction is left,
    // so the reader has to ask again and may not switch to buying by itself.
    const auto excluded = readMessage("Pas de short.", sells.after, 2);
    EXPECT_EQ(headers(excluded.after), std::vector<std::string>{"Sens"});
    // What message 1 had settled is open again, so readiness is lost with it.
    EXPECT_FALSE(readiness(excluded.after, false).ready);
}

TEST(AgentReader, ARefusedConditionIsSetAsideOrRephrased) {
    const auto first = readMessage(
        "BTC 4h. J'achète quand le RSI passe sous 30 et que le RSI est "
        "au-dessus de 70. Stop 2 %, risque 1 %.");
    // The two conditions cannot hold together: at a close where the RSI passes under 30 it cannot
    // also be above 70.
    ASSERT_EQ(headers(first.after), std::vector<std::string>{"Condition"});
    const auto& asked = first.after.questions->items[0];
    // The question quotes the second condition, the one that was refused, so the trader can see
    // which words are meant.
    EXPECT_NE(asked.question.find("« RSI est au-dessus de 70 »"), std::string::npos)
        << asked.question;
    TurnInput in;
    in.message = 2;
    in.answered = true;
    in.strategyName = "Essai";
    // A free text with a new condition. Above 20 is compatible with passing under 30: a fall from
    // 32 to 25 meets both.
    in.answers = {{0, {}, "le RSI est au-dessus de 20"}};
    const auto rephrased = SimulatedAgent().plan(first.after, in);
    ASSERT_TRUE(rephrased.after.draft && rephrased.after.draft->valid);
    EXPECT_EQ(rephrased.after.draft->lines[4], "Condition E1 : le RSI 14 est au-dessus de 20.");
    EXPECT_TRUE(readiness(rephrased.after, false).ready);

    in.answers = {{0, {"L'écarter"}, ""}};
    // Again planned from first.after, where the refused condition is still waiting.
    const auto dropped = SimulatedAgent().plan(first.after, in);
    ASSERT_TRUE(dropped.after.draft && dropped.after.draft->valid);
    // What remains is the crossing under 30, the one condition left in the entry.
    EXPECT_EQ(dropped.after.draft->strategy["entries"][0]["when"].size(), 1u);
    // pointFor returns the first condition point, which has to stay translated when the other one
    // is dropped.
    EXPECT_EQ(pointFor(dropped.after, "condition")->status, status::translated);

    // An answer that says nothing keeps the question.
    in.answers = {{0, {"Je la reformule"}, ""}};
    // The option announces a new wording but the free text is empty, so there is no condition to
    // read.
    const auto unclear = SimulatedAgent().plan(first.after, in);
    EXPECT_EQ(headers(unclear.after), std::vector<std::string>{"Condition"});
}

}  // namespace
}  // namespace tavro::agent

namespace tavro::agent {
namespace {

// What the reader chose where the words left a setting open is said in its reply, so its claim
// that it invents nothing holds.
TEST(AgentReader, TheSettingsItChoseAreSaid) {
    // Four things are left open here: the direction, the RSI period, the ATR period and the
    // Bollinger settings.
    const auto plan = readMessage(
        "ETH en 1h. RSI sous 30, stop à 1,5 ATR, objectif la bande de Bollinger médiane, risque "
        "1 %.");
    // One phrase for each open setting. All of them must be in the reply, so the trader can
    // correct a value that was not his.
    for (const char* said :
         {"Achat par défaut", "RSI sur 14 bougies", "ATR sur 14 bougies", "Bollinger (20, 2)"})
        EXPECT_NE(plan.reply.find(said), std::string::npos) << said << "\n" << plan.reply;
    // The periods equal the ones the reader would have chosen, 14 and 14, but this time they are
    // stated, and so is the direction.
    const auto exact = readMessage(
        "ETH en 1h. J'achète quand le RSI 14 passe sous 30, stop à 1,5 "
        "× l'ATR 14, risque 1 %.");
    // This phrase introduces the reader's own choices. It must be absent when there are none, even
    // if the stated values happen to match the defaults.
    EXPECT_EQ(exact.reply.find("sans que tu le dises"), std::string::npos) << exact.reply;
}

}  // namespace
}  // namespace tavro::agent

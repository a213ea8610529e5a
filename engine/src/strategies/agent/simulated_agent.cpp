/*
 * Plans one turn of the conversation with fixed reading rules instead of a model. The conversation
 * is copied, then that copy is changed in a set order: answers settle the pending questions, the
 * message and the text files become points, the questions are set again, and the draft is rebuilt.
 * The reply is composed last because it quotes the notes, questions and draft state those steps
 * leave behind. Along the way the turn collects progress steps and token counts, with a cost of 0
 * on its calls.
 */
#include "strategies/agent/simulated_agent.h"

#include <algorithm>

#include "ai/simulated_models.h"
#include "ai/token_count.h"
#include "rules/utf8.h"
#include "strategies/agent/french_reader.h"

namespace tavro::agent {
namespace {

// French keeps the singular for 0 as well as 1, hence `n > 1`: "0 point", "1 point", "2 points".
std::string plural(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

// The separator goes in once `out` has content, so empty items at the front add nothing: {"", "a"}
// gives "a".
std::string joined(const std::vector<std::string>& items, const std::string& sep) {
    std::string out;
    for (const auto& i : items) out += (out.empty() ? "" : sep) + i;
    return out;
}

// Picks the label from the slot; a slot not listed falls through to the last line. A market or
// timeframe value must be a string, since get<std::string> throws on another type, while a side
// may still be null.
std::string describe(const Point& p) {
    if (p.slot == "market") return "marché " + p.value.get<std::string>();
    if (p.slot == "timeframe") return "bougies " + p.value.get<std::string>();
    if (p.slot == "condition") return "condition d'entrée";
    if (p.slot == "condition_long") return "condition d'achat";
    if (p.slot == "condition_short") return "condition de vente";
    if (p.slot == "forbid") return "interdiction";
    if (p.slot == "no_side") return p.value == "short" ? "pas de vente" : "pas d'achat";
    if (p.slot == "side")
        return p.value.is_null()    ? "sens à préciser"
               : p.value == "long"  ? "achat"
               : p.value == "short" ? "vente"
                                    : "les deux sens";
    if (p.slot == "stop") return "stop";
    if (p.slot == "target") return "objectif";
    if (p.slot == "risk") return "risque";
    if (p.slot == "leverage") return "levier";
    if (p.slot == "exit") return "règle de sortie";
    if (p.slot == "duration") return "durée maximale";
    if (p.slot == "judgment") return "jugement à confirmer";
    if (p.slot == "line") return "règle du modèle";
    return "phrase hors des règles";
}

// Follows the order of `ids`, not of the points, and skips an id that has no point. A stop noted
// as P4 reads "stop (P4)".
std::string summary(const Conversation& c, const std::vector<std::string>& ids) {
    std::vector<std::string> parts;
    for (const auto& id : ids)
        for (const auto& p : c.points)
            if (p.id == id) parts.push_back(describe(p) + " (" + p.id + ")");
    return joined(parts, ", ");
}

// A text file is read as far as a message may go; the rest is said to be left unread.
constexpr std::size_t kMaxReadChars = 20000;

// Gives an empty text when the bytes are not valid UTF-8, which the caller then reports as nothing
// to translate. `cut` is set to true on truncation but not reset, so the caller must start it at
// false.
std::string fileText(const std::string& bytes, bool& cut) {
    std::string_view text = bytes;
    // The byte order mark goes first, so that it is neither counted as a character nor read as
    // part of the first word.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    if (!rules::validUtf8(text)) return {};
    std::size_t chars = 0;
    // Continuation bytes (10xxxxxx) are not counted, so the limit is in characters. The cut falls
    // on the first byte of character 20,001, which keeps the last character whole; a text of
    // exactly 20,000 is returned uncut.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && ++chars > kMaxReadChars) {
            cut = true;
            return std::string(text.substr(0, i));
        }
    return std::string(text);
}

}  // namespace

std::string SimulatedAgent::id() const { return ai::assistantModel; }

// Its calls cost nothing, so the spend it names is always 0.
std::string SimulatedAgent::costLine(std::int64_t calls, std::int64_t /*costMicroUsd*/,
                                     std::int64_t seconds) const {
    // `calls` must not be negative: the cast to size_t would turn it into a huge number. With 3
    // calls and 12 seconds the line reads "3 appels au simulateur, 0 $, 12 s".
    return plural(static_cast<std::size_t>(calls), "appel", "appels") + " au simulateur, 0 $, " +
           std::to_string(seconds) + " s";
}

// `before` stays untouched; the new state, the steps, the calls and the reply all come back in the
// returned plan, so the caller decides what to keep.
TurnPlan SimulatedAgent::plan(const Conversation& before, const TurnInput& in) const {
    TurnPlan plan;
    // A reference into the plan: what the steps below change through `c` is already in the result.
    auto& c = plan.after;
    c = before;
    const auto m = "M" + std::to_string(in.message);
    std::vector<std::string> fileNames;
    for (const auto& [f, bytes] : in.files) fileNames.push_back(f.name);
    {
        std::string text = "Je lis ton message " + m;
        if (in.answered) text += ", avec tes réponses";
        if (!in.files.empty())
            text += ", et " + plural(in.files.size(), "fichier joint", "fichiers joints") + " : " +
                    joined(fileNames, ", ");
        plan.steps.push_back({"thinking", "Lecture de ton message…", text + "."});
    }
    std::vector<std::string> replies;
    if (in.message == 1)
        replies.push_back(
            "Je suis l'agent simulé du moteur local de Tavro : je lis ta description avec des "
            "règles fixes, "
            "sans modèle d'IA, et je n'invente rien de ce que tu n'as pas dit.");

    std::int64_t readTokens = ai::countTokens(in.text);
    // Answers come before the new text and before askQuestions, because they refer to the
    // questions still pending in the copied conversation.
    if (in.answered) {
        const auto outcome = applyAnswers(c, in.answers, in.message);
        std::string text = outcome.settled.empty()
                               ? "Tes réponses ne règlent aucun point."
                               : "Tes réponses règlent " + joined(outcome.settled, ", ") + ".";
        if (!outcome.unclear.empty())
            text += " Je n'ai pas compris ta réponse sur " + joined(outcome.unclear, ", ") +
                    " : je te repose la question.";
        plan.steps.push_back({"activity", "Lecture de tes réponses…", text});
        for (const auto& a : in.answers)
            readTokens += ai::countTokens(joined(a.selected, " ") + " " + a.other);
    }

    std::vector<std::string> noted;
    if (!in.text.empty()) {
        // A blank line separates this message from the earlier ones. Text from files is not added
        // to the description; it contributes points alone.
        if (!c.description.empty()) c.description += "\n\n";
        c.description += in.text;
        const auto found = readDescription(in.text);
        noted = notePoints(c, found, {std::nullopt, std::nullopt, in.message});
        const auto text = noted.empty()
                              ? "Ton message " + m + " : rien que je sache traduire en règle."
                              : "Ton message " + m + " : " + summary(c, noted) + ".";
        plan.steps.push_back({"activity", "Relevé des éléments…", text});
    }
    // The output count covers the last step pushed so far: the findings, else the answers, else
    // the opening step. That opening step is pushed unconditionally, so back() has an element to
    // return.
    plan.calls.push_back({"read-message", readTokens, ai::countTokens(plan.steps.back().text), 0});

    std::vector<std::string> unreadable;
    for (const auto& [f, bytes] : in.files) {
        std::string text;
        std::int64_t tokens = 0;
        if (f.kind == "text") {
            bool cut = false;
            const auto content = fileText(bytes, cut);
            tokens = ai::countTokens(content);
            // These points carry the file's id as their source where those of the message carry
            // its number.
            const auto ids =
                notePoints(c, readDescription(content), {f.id, std::nullopt, std::nullopt});
            // Joined to the ids from the message, so the reply below covers both sources together.
            noted.insert(noted.end(), ids.begin(), ids.end());
            text = f.name + " : " +
                   (ids.empty() ? "rien que je sache traduire en règle." : summary(c, ids) + ".");
            if (cut) {
                text += " Je n'en ai lu que les 20 000 premiers caractères.";
                replies.push_back("Je n'ai lu que les 20 000 premiers caractères de " + f.name +
                                  " : découpe-le si la suite compte.");
            }
        } else {
            text = f.name + (f.kind == "pdf" ? " : je ne sais pas lire le contenu d'un PDF."
                                             : " : je ne sais pas lire une image.");
            unreadable.push_back(f.name);
        }
        // A PDF or an image is listed here too, though its content was not read; the reply asks
        // the trader to describe it instead.
        plan.filesRead.push_back(f.id);
        plan.steps.push_back({"activity", "Lecture des fichiers…", text});
        plan.calls.push_back({"read-file", tokens, ai::countTokens(text), 0});
    }

    // Questions come first because askQuestions can add to the points, and writeDraft builds from
    // the points as they then stand. Both must precede the reply, which reads the notes writeDraft
    // may replace.
    askQuestions(c);
    writeDraft(c, in.strategyName, in.nowMs);
    // No draft means there are neither base rules nor a settled point with a value. A draft with
    // issues still exists, but has no readable lines to count.
    if (!c.draft) {
        plan.steps.push_back(
            {"thinking", "Écriture des règles…", "Pas encore de quoi écrire une règle."});
    } else if (c.draft->valid) {
        plan.steps.push_back(
            {"thinking", "Écriture des règles…",
             "J'écris les règles : " +
                 plural(c.draft->lines.size(), "ligne lisible", "lignes lisibles") +
                 " par le moteur."});
    } else {
        plan.steps.push_back({"thinking", "Écriture des règles…",
                              "Le brouillon n'est pas encore lisible par le moteur : " +
                                  plural(c.draft->issues.size(), "point", "points") +
                                  " à régler."});
    }
    if (c.questions) {
        std::vector<std::string> headers;
        for (const auto& q : c.questions->items) headers.push_back(q.header);
        plan.steps.push_back({"activity", "Préparation des questions…",
                              plural(headers.size(), "question", "questions") +
                                  " pour ce qui manque : " + joined(headers, ", ") + "."});
    }

    if (!noted.empty())
        replies.push_back("J'ai noté " + plural(noted.size(), "élément", "éléments") +
                          " dans la fiche : " + summary(c, noted) + ".");
    for (const auto& name : unreadable)
        replies.push_back("Je ne sais pas lire le contenu de " + name +
                          " : dis-moi dans un message ce qu'il contient, je n'en invente rien.");
    bool unread = false;
    std::vector<std::string> choices;
    // Goes through this turn's points alone, so remarks on older ones are not repeated. The order
    // of the tests matters: an unsupported point is reported as such whatever its slot, and an
    // exclusion is explained whatever its other status.
    for (const auto& id : noted)
        for (const auto& p : c.points) {
            if (p.id != id) continue;
            if (p.status == status::notSupported) {
                unread = true;
                replies.push_back("Je ne sais pas encore traduire « " + p.words + " » (" + p.id +
                                  ") : " + p.note);
            } else if (p.slot == "forbid" || p.slot == "no_side") {
                // What the trader excludes is written as a positive rule: say how.
                replies.push_back("« " + p.words + " » (" + p.id + ") : " + p.note);
            } else if (p.status == status::byDefault) {
                replies.push_back(p.note + " (" + p.id + ")");
            } else if (!p.note.empty() && p.status == status::translated &&
                       (p.slot.starts_with("condition") || p.slot == "exit" || p.slot == "stop" ||
                        p.slot == "target")) {
                // A setting or a value the words left open is said, so nothing is chosen
                // unseen.
                choices.push_back("« " + p.words + " » (" + p.id + ") : " + p.note);
            }
        }
    if (!choices.empty())
        replies.push_back("Ce que j'ai lu sans que tu le dises en toutes lettres :\n- " +
                          joined(choices, "\n- "));
    // One closing message is chosen, by priority. Open questions hide the state of the draft; next
    // comes a valid draft without a version, then one that kept its version because the rebuilt
    // rules were identical, and last the first issue of a draft that does not validate.
    if (c.questions) {
        replies.push_back("Il me manque " +
                          plural(c.questions->items.size(), "réponse", "réponses") +
                          " pour écrire des règles complètes : réponds aux questions ci-dessous.");
    } else if (c.draft && c.draft->valid && !c.draft->version) {
        replies.push_back(
            unread ? "Les règles sont lisibles par le moteur, sans ce que je n'ai pas su traduire "
                     ": relis-les dans la fiche, complète-les si besoin, puis valide la version."
                   : "Les règles sont complètes et lisibles par le moteur : relis-les dans la "
                     "fiche, puis valide la version.");
    } else if (c.draft && c.draft->version) {
        replies.push_back("Rien ne change dans les règles : elles restent la version " +
                          std::to_string(*c.draft->version) + ".");
    } else if (c.draft && !c.draft->issues.empty()) {
        replies.push_back("Le moteur refuse encore ces règles : " +
                          c.draft->issues.front().message);
    }
    plan.reply = joined(replies, "\n\n");

    // The input of this call is the words of the whole conversation's points, not just the new
    // ones. Its output adds the reply, the draft's lines and the questions.
    std::int64_t pointWords = 0;
    for (const auto& p : c.points) pointWords += ai::countTokens(p.words);
    std::int64_t written = ai::countTokens(plan.reply);
    if (c.draft)
        for (const auto& l : c.draft->lines) written += ai::countTokens(l);
    if (c.questions)
        for (const auto& q : c.questions->items) written += ai::countTokens(q.question);
    plan.calls.push_back({"write-rules", pointWords, written, 0});
    return plan;
}

}  // namespace tavro::agent

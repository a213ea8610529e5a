/*
 * Plans one turn of the journal conversation with word rules and queries instead of a model, and
 * returns the reply, steps, proposals, references and updated knowledge as a plan. What must
 * survive between turns lives in the knowledge JSON: the open question set, the count of sets
 * asked, and the draft of a quick entry whose values are not settled. A sentence goes through the
 * reader first; its questions are stored beside the draft, later answers are merged into it, and a
 * prefill proposal is built once no question is left. Other messages lead to review questions, a
 * filtered view, a tag batch or a plain summary. Proposals are only described here, not applied.
 */
#include "journal/agent/simulated_journal_agent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "journal/agent/quick_entry_reader.h"
#include "journal/journal_figures.h"
#include "http/error.h"
#include "journal/journal_query.h"
#include "journal/journal_query_spec.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"
#include "journal/journal_zone.h"
#include "strategies/agent/french_text.h"

namespace tavro::journal::agent {
namespace {

using nlohmann::json;
using tavro::agent::ModelCall;
using tavro::agent::Step;

// settleQuick compares an answer with this exact text, so an option meant to leave a field empty
// must carry the same label, letter for letter.
constexpr const char* kLeaveEmpty = "Laisser vide";
constexpr const char* kSimulated =
    "Je suis le simulateur de l'agent du journal (tavro-sim-1), pas un modèle d'IA réel : je lis "
    "tes mots tels qu'ils sont écrits et je reprends les chiffres du code.";

// Estimates one token per four bytes, rounded up: 9 bytes give (9 + 3) / 4 = 3, and an empty text
// gives 0. Bytes are counted, so an accented letter in UTF-8 weighs two.
std::int64_t tokensOf(std::string_view text) { return static_cast<std::int64_t>((text.size() + 3) / 4); }

// French keeps the singular for zero as well as one, hence the test on n > 1: "0 entrée", "1
// entrée", "2 entrées".
std::string plural(std::size_t n, const std::string& one, const std::string& many) {
    return std::to_string(n) + " " + (n > 1 ? many : one);
}

// Formats the absolute value and puts the sign back by hand, so the text carries a true minus
// sign, a decimal comma and a no-break space: -1.5 becomes "−1,50 R". No value reads "sans R",
// which keeps it apart from a real zero, "0,00 R".
std::string rText(std::optional<double> r) {
    if (!r) return "sans R";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", std::fabs(*r));
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return (*r < 0 ? "\u2212" : "") + s + "\u00a0R";
}

std::string joinQuoted(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i)
        out += (i == 0 ? "" : ", ") + std::string("« ") + words[i] + " »";
    return out;
}

// The first usable trade template wins, even when a usable template of another kind comes before
// it; that other one is the fallback. Archived templates and those without a latest version are
// passed over, so a caller may dereference latest on a non-null result. The pointer looks into
// shape and lives no longer than it.
const JournalTemplate* quickTemplate(const JournalShape& shape) {
    const JournalTemplate* first = nullptr;
    for (const auto& t : shape.templates) {
        if (t.archived || !t.latest) continue;
        if (t.latest->isTrade) return &t;
        if (!first) first = &t;
    }
    return first;
}

// Archived templates are returned too; proposeQuick tests that itself. Null means the id is no
// longer in the shape.
const JournalTemplate* templateById(const JournalShape& shape, const std::string& id) {
    for (const auto& t : shape.templates)
        if (t.id == id) return &t;
    return nullptr;
}

// fieldId travels with the item so that settleQuick can tie the answer back to its field;
// pendingOf removes it from what it returns.
json questionItem(const QuickQuestion& q) {
    json options = json::array();
    for (const auto& o : q.options) options.push_back({{"label", o}, {"description", ""}});
    return {{"header", q.header}, {"question", q.question}, {"options", options},
            {"multiSelect", false}, {"points", json::array()}, {"fieldId", q.fieldId}};
}

// A field's value as the trader reads it.
std::string displayOf(const TemplateField& f, const json& v, const JournalShape& shape) {
    // Stored strings are often ids, so they are looked up first among the field's options, then
    // among the values of its category. A string found in neither is shown as it stands.
    if (v.is_number()) return frenchNumber(v.get<double>());
    if (v.is_string()) {
        const auto s = v.get<std::string>();
        if (f.options)
            for (const auto& o : *f.options)
                if (o.id == s) return o.label;
        if (f.categoryId)
            for (const auto& c : shape.categories)
                if (c.id == *f.categoryId)
                    for (const auto& cv : c.values)
                        if (cv.id == s) return cv.label;
        return s;
    }
    return v.dump();
}

// Builds two views of the same draft: the payload carries the raw values and ids, the preview
// carries labels, formatted values and computed figures for reading. quick must hold values,
// missing and eventMs, since at() throws when one is absent.
PlannedProposal prefillProposal(const JournalShape& shape, const TemplateVersion& version,
                                const std::string& templateName, const json& quick, const Zone& zone) {
    const auto& values = quick.at("values");
    const auto missing = quick.at("missing").get<std::vector<std::string>>();
    json fields = json::array();
    std::vector<std::string> read, asked;
    for (const auto& f : version.fields) {
        // Computed figures are derived again below from the values, and images are not read from a
        // sentence, so neither kind is listed as a field to fill.
        if (f.archived || f.type == "computed" || f.type == "image") continue;
        const bool filled = values.contains(f.id);
        const bool isMissing = std::find(missing.begin(), missing.end(), f.id) != missing.end();
        // A field that was neither read nor asked for is left out of the preview, so an untouched
        // optional field does not look like an omission.
        if (!filled && !isMissing) continue;
        const auto display = filled ? displayOf(f, values.at(f.id), shape) : "";
        fields.push_back({{"id", f.id}, {"label", f.label}, {"type", f.type}, {"filled", filled},
                          {"display", filled ? json(display) : json(nullptr)}, {"toConfirm", false},
                          {"missing", isMissing}});
        if (filled) read.push_back(f.label + " " + display);
        if (isMissing) asked.push_back(f.label);
    }
    const auto eventMs = quick.at("eventMs").get<std::int64_t>();
    PlannedProposal p;
    p.kind = "prefill";
    // The template version is pinned with the values, because field and option ids are only
    // meaningful against the version they were read with.
    p.payload = {{"templateId", version.templateId}, {"templateVersion", version.version},
                 {"eventMs", eventMs},               {"values", values},
                 {"toConfirm", json::array()},       {"missing", missing},
                 {"tags", json::array()},            {"attachments", quick.value("attachments", json::array())}};
    p.preview = {{"templateId", version.templateId},
                 {"templateName", templateName},
                 {"templateVersion", version.version},
                 {"eventMs", eventMs},
                 {"eventDay", zone.dayKey(eventMs)},
                 {"fields", fields},
                 {"computed", computedJson(computeFigures(version, values))}};
    std::string summary = "Une entrée « " + templateName + " » pré-remplie avec ce que tu as écrit";
    // With one price read and one field left open, the sentence ends like " : Entrée 3 120. À
    // remplir par toi : Sortie." Each part is dropped when its list is empty.
    if (!read.empty()) {
        summary += " : ";
        for (std::size_t i = 0; i < read.size(); ++i) summary += (i ? ", " : "") + read[i];
    }
    summary += ".";
    if (!asked.empty()) {
        summary += " À remplir par toi : ";
        for (std::size_t i = 0; i < asked.size(); ++i) summary += (i ? ", " : "") + asked[i];
        summary += ".";
    }
    p.summary = summary;
    return p;
}

// Settles the pending quick-entry questions with the trader's answers; what an answer does not
// say exactly stays asked.
void settleQuick(json& quick, json& questions, const TemplateVersion& version,
                 const std::vector<tavro::agent::Answer>& answers, std::vector<std::string>& unclear) {
    // Each item ends in one of three ways: its value is written, its field is added to missing, or
    // it is copied to left and asked again.
    json left = json::array();
    auto& values = quick["values"];
    auto missing = quick["missing"].get<std::vector<std::string>>();
    for (std::size_t i = 0; i < questions["items"].size(); ++i) {
        const auto& item = questions["items"][i];
        const auto fieldId = item.value("fieldId", "");
        const auto* f = version.field(fieldId);
        // Answers are matched by the index they carry, not by their position, so the trader may
        // answer some questions only, and in a different order.
        const auto answer = std::find_if(answers.begin(), answers.end(), [&](const auto& a) { return a.index == i; });
        if (!f || answer == answers.end()) {
            left.push_back(item);
            continue;
        }
        // The first selected option takes precedence over free text; the items built here have
        // multiSelect false, so one selection is expected.
        const std::string said = !answer->selected.empty() ? answer->selected.front() : answer->other;
        // Leaving a field empty settles the question: the field is marked missing and the item is
        // not asked again.
        if (said == kLeaveEmpty) {
            missing.push_back(fieldId);
            continue;
        }
        std::optional<json> value;
        if (f->type == "price" || f->type == "number") {
            // The whole answer has to be one price: "3 120" is accepted, while a text that is not
            // exactly a price gives nothing and the question stays open.
            if (auto p = readPrice(said)) value = *p;
        } else if (f->options) {
            // Either the label or the id is accepted, but the id is what gets stored; displayOf
            // turns it back into a label.
            for (const auto& o : *f->options)
                if (o.label == said || o.id == said) value = o.id;
        } else if (f->type == "text" && !tavro::agent::trimmed(said).empty()) {
            value = tavro::agent::trimmed(said);
        }
        if (value)
            values[fieldId] = *value;
        else {
            unclear.push_back(said);
            left.push_back(item);
        }
    }
    quick["missing"] = missing;
    // The kept items are renumbered. If only the second of three is settled, the former third
    // becomes index 1, and the next answers must count from this shorter list.
    questions["items"] = left;
}

}  // namespace

// Returns null when nothing is waiting, otherwise the set's id and its items in stored order,
// which the answer indexes depend on. Items are copied before fieldId is erased, so the knowledge
// keeps the link settleQuick needs.
json pendingOf(const json& knowledge) {
    const auto q = knowledge.value("questions", json(nullptr));
    if (!q.is_object() || q.value("items", json::array()).empty()) return nullptr;
    json items = json::array();
    for (auto item : q.at("items")) {
        item.erase("fieldId");
        items.push_back(std::move(item));
    }
    return {{"id", q.at("id")}, {"items", items}};
}

// The branches are tried in order, and answers to an open set come before the intent, so a reply
// to a question is not read as a new sentence. k refers to the plan's own copy of the knowledge;
// the caller's copy is unchanged until it takes the returned one.
JournalTurnPlan planJournalTurn(SQLite::Database& db, const json& knowledge, const JournalTurnInput& in) {
    JournalTurnPlan plan;
    plan.knowledge = knowledge;
    auto& k = plan.knowledge;
    const auto shape = loadShape(db, in.userId);
    // An unknown time zone falls back to UTC. value_or evaluates its argument in both cases, so
    // "UTC" has to be resolvable on every turn, not just for the fallback.
    const auto zone = Zone::find(in.timeZone).value_or(*Zone::find("UTC"));
    // Starts as the intent, then some branches replace it with the work really done; the call
    // recorded at the end carries the result.
    std::string task = in.intent;
    const int sets = k.value("questionSets", 0);
    // Opens a new set, replacing the one in k. With two sets already asked it stores "Q3" and a
    // count of 3. The count was read once above, so a second call in the same turn would reuse the
    // id; each branch asks at most once.
    auto ask = [&](const std::string& purpose, json items) {
        k["questionSets"] = sets + 1;
        k["questions"] = {{"id", "Q" + std::to_string(sets + 1)}, {"purpose", purpose}, {"items", items}};
    };
    // A copy, not a reference: the set is erased from k just below or in the answer branches,
    // which still need its purpose and items.
    const auto pending = k.value("questions", json(nullptr));
    const std::string purpose = pending.is_object() ? pending.value("purpose", "") : "";
    if (!in.answered) k.erase("questions");  // a message without answers sets the questions aside

    plan.steps.push_back({"thinking", "Lecture de ton message…",
                          "Je lis ton message mot à mot : je n'écris que ce que j'y lis exactement."});
    if (!in.attachments.empty())
        plan.steps.push_back({"activity", "Captures…",
                              plural(in.attachments.size(), "capture jointe", "captures jointes") +
                                  " : le simulateur ne lit pas les images."});
    // Begins with a space and stays empty without attachments, so it can be appended to a reply
    // unconditionally. proposeQuick captures it by reference and sees later changes to it.
    std::string imageNote;
    if (!in.attachments.empty())
        imageNote = " Je ne lis pas les images : je n'ai rien écrit d'après " +
                    std::string(in.attachments.size() > 1 ? "tes captures" : "ta capture") + ".";

    // Resolves the template and version stored in the draft rather than the latest ones, so a
    // template edited between two turns does not alter what the values mean. If either is gone, or
    // the template is archived, the draft is dropped and the trader is asked to write the sentence
    // again.
    auto proposeQuick = [&](const json& quick) {
        const auto* t = templateById(shape, quick.at("templateId"));
        const auto* version = t ? shape.version(t->id, quick.at("templateVersion").get<int>()) : nullptr;
        if (!t || !version || t->archived) {
            plan.reply = "Le modèle de cette saisie n'est plus disponible : réécris ta phrase, je la relirai.";
            k.erase("quick");
            return;
        }
        auto p = prefillProposal(shape, *version, t->name, quick, zone);
        plan.reply = "J'ai préparé l'entrée : tu relis le formulaire, puis tu l'enregistres. " + p.summary +
                     imageNote;
        // The reply above reads p.summary, so the move has to come after it.
        plan.proposals.push_back(std::move(p));
        k.erase("quick");
    };

    // Both the purpose and the stored draft are needed: answers to another kind of set have no
    // field to fill.
    if (in.answered && purpose == "quick" && k.contains("quick")) {
        task = "quick_entry";
        auto quick = k["quick"];
        const auto* t = templateById(shape, quick.at("templateId"));
        const auto* version = t ? shape.version(t->id, quick.at("templateVersion").get<int>()) : nullptr;
        auto questions = pending;
        std::vector<std::string> unclear;
        // Without the version nothing can be settled; the code then falls through to proposeQuick,
        // which reports that the template is unavailable.
        if (version) settleQuick(quick, questions, *version, in.answers, unclear);
        // Stored even when questions remain, so values accepted this turn are kept for the next
        // one.
        k["quick"] = quick;
        if (version && !questions["items"].empty()) {
            // The remaining questions keep their set id, since this is the same set shortened and
            // not a new one from ask.
            k["questions"] = questions;
            plan.reply = (unclear.empty() ? std::string("Il me manque encore tes réponses.")
                                          : "Je n'ai pas lu de valeur exacte dans " + joinQuoted(unclear) +
                                                " : réponds par une des valeurs proposées, ou un prix écrit en chiffres.");
        } else {
            k.erase("questions");
            proposeQuick(quick);
        }
    } else if (in.answered && !purpose.empty()) {
        // Review answers keep the review task; those to the captures question count as chat.
        // Either way they are echoed as "Plan : Oui ; Suite : Je réduis la taille" and no journal
        // value is derived from them.
        task = purpose == "review" ? "review" : "chat";
        k.erase("questions");
        std::string said;
        for (std::size_t i = 0; i < in.answers.size() && i < pending["items"].size(); ++i) {
            const auto& a = in.answers[i];
            std::string text = a.selected.empty() ? a.other : a.selected.front();
            said += (said.empty() ? "" : " ; ") + pending["items"][in.answers[i].index].value("header", "") + " : " + text;
        }
        plan.reply = "Noté, avec tes mots : " + said + ". Je ne conclus rien à ta place : les chiffres de l'entrée viennent du code.";
    } else if (in.intent == "quick_entry") {
        const auto* t = quickTemplate(shape);
        if (!t) {
            plan.reply = "Ton journal n'a pas encore de modèle utilisable : crée-en un, puis réécris ta phrase.";
        } else {
            plan.steps.push_back({"activity", "Lecture du modèle…",
                                  "Modèle « " + t->name + " » (v" + std::to_string(t->latest->version) + ")"});
            const auto read = readQuickEntry(in.text, *t->latest, shape.categories);
            // eventMs is fixed when the sentence is read and stays in the draft, so answering
            // questions later does not move the entry's date.
            json quick{{"templateId", t->id},
                       {"templateVersion", t->latest->version},
                       {"eventMs", in.nowMs},
                       {"values", read.values},
                       {"missing", read.missing},
                       {"attachments", in.attachments}};
            std::string unread;
            if (!read.unread.empty())
                unread = " Je n'ai pas compris " + joinQuoted(read.unread) + " : rien n'est écrit pour ça.";
            if (!read.questions.empty()) {
                json items = json::array();
                for (const auto& q : read.questions) items.push_back(questionItem(q));
                // The draft and its questions are stored together, because the answer branch
                // requires both.
                k["quick"] = quick;
                ask("quick", items);
                plan.reply = "Avant de pré-remplir l'entrée, j'ai " +
                             plural(read.questions.size(), "question", "questions") +
                             " : je ne devine pas une valeur que ta phrase ne dit pas exactement." + unread + imageNote;
            } else {
                // The unread words are put in front of the image note before the call, since
                // proposeQuick appends imageNote to its reply.
                imageNote = unread + imageNote;
                proposeQuick(quick);
            }
        }
    } else if (in.intent == "analyse_captures") {
        plan.reply = "Je suis le simulateur de l'agent du journal, pas un modèle d'IA réel : je ne lis pas les "
                     "images, je n'ai donc rien vu sur " +
                     std::string(in.attachments.size() > 1 ? "ces captures" : "cette capture") +
                     " et je n'en tire aucune valeur. Dis-moi ce qu'elle montre (l'actif, le sens, les prix "
                     "d'entrée, de stop et de sortie) : je lirai ta phrase.";
        ask("captures", json::array({{{"header", "Capture"},
                                      {"question", "Que montre la capture ?"},
                                      {"options", json::array({{{"label", "Je l'écris dans une saisie rapide"}, {"description", ""}},
                                                               {{"label", "Je remplis le formulaire moi-même"}, {"description", ""}}})},
                                      {"multiSelect", false},
                                      {"points", json::array()}}}));
    } else if (in.conversation.rfind("entry-", 0) == 0) {
        task = "review";
        // The conversation name carries the entry number: "entry-12" gives the id "je_12" and the
        // reference "J12". An entry that is not found is reported as "introuvable" and gets no
        // reference, but the questions are still asked.
        const auto entry = readEntry(db, in.userId, "je_" + in.conversation.substr(6));
        std::string figures = entry ? "R " + rText(entry->computed.r) + ", calculé par le code" : "introuvable";
        plan.reply = std::string(kSimulated) + " L'entrée [J" + in.conversation.substr(6) + "] : " + figures +
                     ". Mes questions de revue d'abord.";
        if (entry)
            plan.references.push_back({{"ref", "J" + in.conversation.substr(6)}, {"entryId", entry->id},
                                       {"day", zone.dayKey(entry->eventMs)}, {"title", entry->title}});
        auto option = [](const char* l) { return json{{"label", l}, {"description", ""}}; };
        // These items have no fieldId, as their answers are only repeated to the trader. The
        // purpose "review" is what routes them back.
        ask("review", json::array({{{"header", "Plan"}, {"question", "Ce trade suivait-il ton plan ?"},
                                    {"options", {option("Oui"), option("En partie"), option("Non")}},
                                    {"multiSelect", false}, {"points", json::array()}},
                                   {{"header", "Suite"}, {"question", "Que refais-tu la prochaine fois ?"},
                                    {"options", {option("La même chose"), option("J'attends une confirmation"),
                                                 option("Je réduis la taille")}},
                                    {"multiSelect", false}, {"points", json::array()}}}));
    } else {
        // Chat: figures from the query engine, and a tag batch when asked in so many words.
        const auto scope = in.scope.value("scope", json::object());
        const auto summary = in.scope.value("summary", json(nullptr));
        plan.steps.push_back({"activity", "Lecture de la vue…",
                              "Requête Q1 : " + plural(scope.value("entries", 0), "entrée", "entrées")});
        const auto tokens = tavro::agent::tokenize(in.text);
        std::optional<std::string> tag;
        bool adding = false, removing = false;
        // Scans for a verb and for the word after "etiquette" or "tag". Both flags can end up
        // true, which the batch condition rejects, and a later tag replaces an earlier one.
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const auto& w = tokens[i].text;
            if (w == "ajoute" || w == "ajouter" || w == "mets" || w == "mettre") adding = true;
            if (w == "retire" || w == "retirer" || w == "enleve" || w == "enlever") removing = true;
            if ((w == "etiquette" || w == "tag") && i + 1 < tokens.size()) {
                // Steps over quotation marks around the tag. The limit of three bytes fits a curly
                // quote in UTF-8 and keeps a run of several marks from matching the list as one
                // substring.
                std::size_t j = i + 1;
                while (j < tokens.size() && std::string("«»\"“”'").find(tokens[j].text) != std::string::npos &&
                       tokens[j].text.size() <= 3)
                    ++j;
                if (j < tokens.size() && !tokens[j].number)
                    tag = std::string(in.text.substr(tokens[j].begin, tokens[j].end - tokens[j].begin));
            }
        }
        // Reads for example "La vue lue : 12 entrées, 8 trades avec un R, R total 3,50 R [Q1]."
        // Without a summary only the entry count is given, and a total that is not a number reads
        // "sans R".
        std::string figures = "La vue lue : " + plural(scope.value("entries", 0), "entrée", "entrées");
        if (summary.is_object())
            figures += ", " + plural(summary.value("withR", 0), "trade avec un R", "trades avec un R") +
                       ", R total " +
                       rText(summary["totalR"].is_number() ? std::optional(summary["totalR"].get<double>()) : std::nullopt);
        figures += " [Q1].";
        std::optional<std::string> result;
        // The last matching word decides: "pertes puis gains" gives "win". A tag in the message
        // takes priority over this result.
        for (const auto& t : tokens) {
            if (t.text == "pertes" || t.text == "perdants") result = "loss";
            if (t.text == "gains" || t.text == "gagnants") result = "win";
        }
        if (result && !tag) {
            // A view of the losses or the wins: the filter comes from the words, the figures from
            // the query engine.
            std::vector<http::Issue> issues;
            // The same JSON filters the query and goes into the payload, so the proposed view and
            // the figures quoted for it rest on one filter.
            const json filters{{"result", *result}};
            QueryRequest q;
            q.filters = readFilters(filters, shape, issues);
            // No row of the result is read below, only its scope and summary, so one is enough.
            q.limit = 1;
            const auto outcome = runQuery(db, in.userId, shape, q, zone);
            const auto answer = queryResultJson(outcome, scopeLabels(db, in.userId, shape, q, zone), shape, zone);
            PlannedProposal p;
            p.kind = "view";
            const json view{{"kind", "chronological"}, {"categoryId", nullptr}, {"templateId", nullptr}, {"calendar", nullptr}};
            const std::string name = *result == "loss" ? "Mes pertes" : "Mes gains";
            p.payload = {{"name", name}, {"view", view}, {"filters", filters}};
            p.preview = {{"name", name}, {"scope", answer.at("scope")}, {"summary", answer.at("summary")}};
            p.summary = "La vue chronologique de " + std::string(*result == "loss" ? "tes pertes" : "tes gains") +
                        " : " + plural(answer.at("scope").value("entries", 0), "entrée", "entrées") + " [Q2].";
            plan.steps.push_back({"activity", "Requête de la vue…", "Requête Q2 : " + name});
            plan.reply = figures + " Je te propose une vue : " + p.summary +
                         " Je ne filtre que sur le résultat : le reste de ta phrase n'entre pas dans la vue.";
            plan.proposals.push_back(std::move(p));
        } else if (tag && adding != removing && tag->size() <= 40) {
            // Reached with a tag of at most 40 bytes and exactly one direction, add or remove; a
            // message with both verbs or neither gets the general reply.
            PlannedProposal p;
            p.kind = "batch";
            json changes = json::array(), shown = json::array();
            for (const auto& e : readEntries(db, in.userId, in.scopeEntryIds)) {
                if (e.status == "deleted") continue;
                const bool has = std::find(e.tags.begin(), e.tags.end(), *tag) != e.tags.end();
                // Skips entries already in the wanted state: those that have the tag when adding,
                // those that lack it when removing. The count in the summary is therefore the
                // number of entries that would change.
                if (has == adding) continue;
                // updatedMs records which state of the entry the proposal was built from.
                changes.push_back({{"entryId", e.id}, {"updatedMs", e.updatedMs}});
                shown.push_back({{"entryId", e.id}, {"day", zone.dayKey(e.eventMs)}, {"title", e.title},
                                 {"reason", "Tu l'as demandé : « " + in.text.substr(0, 200) + " »."},
                                 {"fields", json::array()},
                                 {"tagsAdded", adding ? json::array({*tag}) : json::array()},
                                 {"tagsRemoved", adding ? json::array() : json::array({*tag})}});
            }
            // An empty batch is not proposed; the reply says there is nothing to change.
            if (changes.empty()) {
                plan.reply = figures + " Aucune entrée de la vue n'est à changer pour l'étiquette « " + *tag + " ».";
            } else {
                p.payload = {{"tag", *tag}, {"action", adding ? "add" : "remove"}, {"changes", changes}};
                p.preview = {{"count", changes.size()}, {"changes", shown}};
                p.summary = std::string(adding ? "Ajouter" : "Retirer") + " l'étiquette « " + *tag + " » " +
                            (adding ? "à " : "de ") + plural(changes.size(), "entrée", "entrées") + " de la vue.";
                plan.reply = figures + " Je te propose un lot : " + p.summary + " Rien ne change avant ton clic.";
                plan.proposals.push_back(std::move(p));
            }
        } else {
            plan.reply = std::string(kSimulated) + " " + figures +
                         " Je sais préparer une entrée depuis une phrase (Saisie rapide) et ajouter ou retirer une "
                         "étiquette en lot (« ajoute l'étiquette matin ») ; le reste, je ne l'invente pas.";
        }
        // Runs after every chat outcome and cites at most three entries of the scope. substr(3)
        // drops the "je_" prefix, so "je_12" becomes "J12".
        for (const auto& e : readEntries(db, in.userId, in.scopeEntryIds)) {
            if (plan.references.size() >= 3) break;
            plan.references.push_back({{"ref", "J" + e.id.substr(3)}, {"entryId", e.id},
                                       {"day", zone.dayKey(e.eventMs)}, {"title", e.title}});
        }
    }
    // Must come after the branches, since it measures the final reply. A 40-byte message counts as
    // 10 + 200 = 210 input tokens.
    plan.calls.push_back(ModelCall{task, tokensOf(in.text) + 200, tokensOf(plan.reply), 0});
    return plan;
}

}  // namespace tavro::journal::agent

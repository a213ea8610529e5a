/*
 * Turns template drafts sent as JSON into stored, numbered versions, with history records beside
 * the changes. readTemplateDraft hands each field to readField, gathers issues by path and throws
 * one 422 at the end. createTemplate and reviseTemplate both finish in appendVersion, which
 * inserts the version row and moves the template row on to it. Revising, archiving and deleting
 * load the template through ownTemplate first, so they stop with 404 before changing anything. The
 * functions run their statements on the given connection without opening a transaction, so the
 * caller holds one when a change must be whole.
 */
#include "journal/journal_templates.h"

#include <SQLiteCpp/Statement.h>

#include <map>
#include <set>

#include "http/error.h"
#include "journal/journal_catalogue.h"
#include "journal/journal_entry_input.h"
#include "journal/journal_history.h"
#include "journal/journal_ids.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"
#include "rules/utf8.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

constexpr const char* kUnknownTemplate = "Ce modèle n'existe pas dans ton journal.";

// A missing key, a value of another type and a blank string all come back as "", so callers test
// one case. Only space, tab, CR and LF are cut. Example: "  Setup \n" has its first kept character
// at 2 and its last at 6, so 6 - 2 + 1 = 5 characters remain.
std::string trimmed(const json& v) {
    if (!v.is_string()) return "";
    const auto s = v.get<std::string>();
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// The limit is in code points, not bytes. UTF-8 spends at most 4 bytes on one, so more than max *
// 4 bytes is too long without counting. With max 80, 321 bytes are refused at once, while 80
// letters "é" take 160 bytes, get counted and pass.
bool tooLong(const std::string& s, std::size_t max) { return s.size() > max * 4 || rules::codePoints(s) > max; }

bool isChoice(const std::string& type) { return type == "choice" || type == "multichoice"; }

// Borrows the random part of a field id and swaps the first letter: f12ab34cd becomes o12ab34cd.
// It draws again while the id is in `taken`, so the id is unique within that set only, and the
// caller must add the result to it before asking for another.
std::string newOptionId(const std::set<std::string>& taken) {
    std::string id;
    do id = "o" + newFieldId().substr(1);
    while (taken.contains(id));
    return id;
}

std::string inQuotes(const std::string& s) { return "« " + s + " »"; }

// Fills `f` from one draft field and reports problems under "fields.<i>". `ids` is shared by the
// whole draft: it catches repeated ids here and later tells readTemplateDraft which saved fields
// were left out. An early return leaves `f` half filled, but such a field never leaves
// readTemplateDraft, since any issue makes it throw.
void readField(const json& jf, std::size_t i, const JournalShape& shape, const TemplateVersion* previous,
               std::set<std::string>& ids, std::vector<http::Issue>& issues, TemplateField& f) {
    const auto p = "fields." + std::to_string(i);
    static const std::set<std::string> keys{"id",   "label",   "type",       "role",   "required",
                                            "archived", "help", "options", "categoryId", "formula"};
    // json::value throws on anything but an object, so the reads below must not be reached for
    // another kind.
    if (!jf.is_object()) {
        issues.push_back({p, "Un champ est attendu."});
        return;
    }
    for (const auto& [k, v] : jf.items())
        if (!keys.contains(k)) issues.push_back({p + "." + k, "Clé inconnue : « " + k + " »."});
    const auto id = jf.value("id", json(nullptr));
    // The format is tested before the insert, so `ids` holds well-formed ids only. A malformed or
    // repeated id leaves f.id empty, and the field is then read as a new one.
    if (!id.is_string() || !isFieldId(id.get<std::string>()))
        issues.push_back({p + ".id", "Identifiant de champ attendu : f et 8 chiffres hexadécimaux."});
    else if (!ids.insert(id.get<std::string>()).second)
        issues.push_back({p + ".id", "Cet identifiant est déjà celui d'un autre champ."});
    else
        f.id = id.get<std::string>();
    // Non-null only when the previous version already holds this field. It is what locks the type,
    // the side role, the category and the saved options below.
    const TemplateField* prev = previous && !f.id.empty() ? previous->field(f.id) : nullptr;

    f.label = trimmed(jf.value("label", json(nullptr)));
    if (f.label.empty())
        issues.push_back({p + ".label", "Donne un nom au champ."});
    else if (tooLong(f.label, 80))
        issues.push_back({p + ".label", "80 caractères au plus."});

    const auto type = jf.value("type", json(nullptr));
    // What follows depends on the type, so an unknown one ends the reading of this field.
    if (!type.is_string() || !isFieldType(type.get<std::string>())) {
        issues.push_back({p + ".type", "Type de champ inconnu."});
        return;
    }
    f.type = type.get<std::string>();
    if (prev && prev->type != f.type)
        issues.push_back({p + ".type", "Le type d'un champ ne change pas : archive-le et crée un autre champ."});

    const auto archived = jf.value("archived", json(false));
    const auto required = jf.value("required", json(false));
    if (!archived.is_boolean() || !required.is_boolean())
        issues.push_back({p + ".required", "Oui ou non est attendu."});
    f.archived = archived.is_boolean() && archived.get<bool>();
    // A computed field is never required: a true sent for it is dropped without an issue.
    f.required = f.type != "computed" && required.is_boolean() && required.get<bool>();

    const auto role = jf.value("role", json(nullptr));
    if (!role.is_null()) {
        // The order matters: roleFits is asked only about a known role. A saved field may keep
        // "side" but not gain it, because a side field's options carry the fixed ids long and
        // short, while another choice field has ids made by newOptionId.
        if (!role.is_string() || !isRole(role.get<std::string>()))
            issues.push_back({p + ".role", "Rôle de champ inconnu."});
        else if (!roleFits(role.get<std::string>(), f.type))
            issues.push_back({p + ".role", "Ce rôle ne convient pas à ce type de champ."});
        else if (role == "side" && prev && prev->role != std::optional<std::string>("side"))
            issues.push_back({p + ".role", "Le sens se donne à un nouveau champ seulement."});
        else
            f.role = role.get<std::string>();
    }

    const auto help = trimmed(jf.value("help", json(nullptr)));
    if (tooLong(help, 300)) issues.push_back({p + ".help", "300 caractères au plus."});
    // A blank help text leaves the field without one rather than storing "".
    if (!help.empty()) f.help = help;

    const auto formula = jf.value("formula", json(nullptr));
    // A formula sent with any other type is ignored, not refused.
    if (f.type == "computed") {
        if (!formula.is_string() || !isFormula(formula.get<std::string>()))
            issues.push_back({p + ".formula", "Choisis la formule."});
        else
            f.formula = formula.get<std::string>();
    }

    // For the other types, a categoryId or options in the draft are ignored from here on.
    if (!isChoice(f.type)) return;
    const auto category = jf.value("categoryId", json(nullptr));
    const auto options = jf.value("options", json(nullptr));
    if (f.role == std::optional<std::string>("side") && !category.is_null())
        issues.push_back({p + ".categoryId", "Le sens a deux options fixes, sans catégorie."});
    // A category wins over options, which are not read when both are sent. A saved field must name
    // the category it already has, and one saved with its own options has none, so it fails the
    // same test. Only a new field is refused an archived category: a saved field keeps its own
    // even after that category was archived.
    if (!category.is_null()) {
        const auto* c = category.is_string() ? shape.category(category.get<std::string>()) : nullptr;
        if (!c)
            issues.push_back({p + ".categoryId", "Cette catégorie n'existe pas dans ton journal."});
        else if (prev && prev->categoryId != c->id)
            issues.push_back({p + ".categoryId", "La catégorie d'un champ enregistré ne change pas."});
        else if (!prev && c->archived)
            issues.push_back({p + ".categoryId", "Cette catégorie est archivée."});
        else
            f.categoryId = c->id;
        return;
    }
    // Null means that neither source of choices was given. An empty array is a different case and
    // goes on to the checks below.
    if (options.is_null()) {
        issues.push_back({p + ".categoryId", "Choisis la catégorie."});
        return;
    }
    // The reverse of the switch refused above: a field saved with a category cannot move to its
    // own options.
    if (prev && prev->categoryId) {
        issues.push_back({p + ".categoryId", "La catégorie d'un champ enregistré ne change pas."});
        return;
    }
    if (!options.is_array()) {
        issues.push_back({p + ".options", "Une liste d'options est attendue."});
        return;
    }
    if (options.size() > static_cast<std::size_t>(Limits::maxOptions)) {
        issues.push_back({p + ".options", "50 options au plus."});
        return;
    }
    // Three sets follow the ids: `known` is what the draft may name, `kept` what it did name, and
    // `taken` is `known` plus the ids made during this loop.
    std::set<std::string> known;
    if (prev && prev->options)
        for (const auto& o : *prev->options) known.insert(o.id);
    const bool side = f.role == std::optional<std::string>("side");
    // A new side field has no saved options to recognise, so the two fixed ids are made known here
    // and the draft must send them itself.
    if (side && !prev) known = {"long", "short"};
    std::set<std::string> taken = known, kept;
    f.options.emplace();
    for (std::size_t j = 0; j < options.size(); ++j) {
        const auto& o = options[j];
        const auto op = p + ".options." + std::to_string(j);
        // Anything but an object gets an empty label and stops at the next test, so o.value below
        // meets objects only.
        const auto label = o.is_object() ? trimmed(o.value("label", json(nullptr))) : "";
        if (label.empty()) {
            issues.push_back({p + ".options", "Chaque option a un nom."});
            continue;
        }
        if (tooLong(label, 80)) issues.push_back({op + ".label", "80 caractères au plus."});
        const auto oid = o.value("id", json(nullptr));
        // No id means a new option, which a saved field may gain too. A side field may not, as its
        // pair is closed.
        if (oid.is_null()) {
            if (side) {
                issues.push_back({p + ".options", "Le sens a deux options fixes : long et short."});
                continue;
            }
            // The made id joins `taken` at once so that two new options of the same draft cannot
            // share one.
            const auto made = newOptionId(taken);
            taken.insert(made);
            f.options->push_back({made, label});
        } else if (!oid.is_string() || !known.contains(oid.get<std::string>()) || !kept.insert(oid.get<std::string>()).second) {
            // Three cases end here: an id that is not a string, one this field does not know, and
            // one already named in the list. `known` is tested before the insert, so `kept` never
            // holds a foreign id.
            issues.push_back({op + ".id", "Option inconnue de ce champ."});
        } else {
            f.options->push_back({oid.get<std::string>(), label});
        }
    }
    // Both tests are needed: the size catches a missing option, the set catches the wrong pair.
    // Sending only long gives size 1 and is refused.
    if (side && (f.options->size() != 2 || kept != std::set<std::string>{"long", "short"}))
        issues.push_back({p + ".options", "Le sens a deux options fixes : long et short."});
    // Compares by id, so a new label passes and a missing id does not. With A and B saved, a draft
    // naming only A is refused; the break reports this once however many are missing.
    if (prev && prev->options)
        for (const auto& o : *prev->options)
            if (!kept.contains(o.id)) {
                issues.push_back({p + ".options",
                                  "Une option déjà enregistrée se renomme, elle ne se retire pas : des entrées la portent."});
                break;
            }
}

// Expects templateId, version and createdMs to be set, as appendVersion does. Fields and card
// fields are stored as JSON text, and an absent note as NULL.
void insertVersion(SQLite::Database& db, const TemplateVersion& v) {
    SQLite::Statement q(db,
                        "INSERT INTO journal_template_versions (template_id, version, name, fields, "
                        "card_fields, is_trade, created_ms, change_note) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, v.templateId);
    q.bind(2, v.version);
    q.bind(3, v.name);
    q.bind(4, fieldsJson(v.fields).dump());
    q.bind(5, json(v.cardFields).dump());
    q.bind(6, v.isTrade ? 1 : 0);
    q.bind(7, v.createdMs);
    if (v.changeNote)
        q.bind(8, *v.changeNote);
    else
        q.bind(8);
    q.exec();
}

// A malformed id gets the same 404 as an unknown one, before anything is loaded. The template is
// returned by value because `t` points into `shape`, which ends with this function.
JournalTemplate ownTemplate(SQLite::Database& db, const std::string& userId, const std::string& id) {
    if (!isJournalId("jt_", id)) throw http::HttpError(404, kUnknownTemplate);
    const auto shape = loadShape(db, userId);
    const auto* t = shape.templateById(id);
    if (!t) throw http::HttpError(404, kUnknownTemplate);
    return *t;
}

}  // namespace


// Goes by role and skips archived fields, so a version that archives its exit_price field stops
// being a trade version even though the field is still listed.
bool versionIsTrade(const TemplateVersion& v) {
    auto live = [&](const char* role) {
        for (const auto& f : v.fields)
            if (!f.archived && f.role == std::optional<std::string>(role)) return true;
        return false;
    };
    return live("side") && live("entry_price") && live("exit_price");
}

// `body` must be a JSON object, since value() throws on any other kind. The steps depend on their
// order: draft fields, then the saved ones left out, then the size limit and the card, which both
// need the full list.
TemplateVersion readTemplateDraft(const json& body, const JournalShape& shape, const TemplateVersion* previous) {
    std::vector<http::Issue> issues;
    static const std::set<std::string> keys{"name", "fields", "cardFields", "changeNote"};
    for (const auto& [k, v] : body.items())
        if (!keys.contains(k)) issues.push_back({k, "Clé inconnue : « " + k + " »."});
    TemplateVersion v;
    v.name = trimmed(body.value("name", json(nullptr)));
    if (v.name.empty())
        issues.push_back({"name", "Donne un nom au modèle."});
    else if (tooLong(v.name, 80))
        issues.push_back({"name", "80 caractères au plus."});

    const auto fields = body.value("fields", json(nullptr));
    std::set<std::string> ids;
    if (!fields.is_array())
        issues.push_back({"fields", "Une liste de champs est attendue."});
    else {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            TemplateField f;
            readField(fields[i], i, shape, previous, ids, issues, f);
            // Pushed even when readField found a problem, so positions in v.fields match those in
            // the draft and the role issues below name the right path.
            v.fields.push_back(std::move(f));
        }
        // One role per live field.
        std::map<std::string, std::string> roleHolder;
        // The first live field with a role holds it and later ones get the issue: if fields 0 and
        // 3 both have entry_price, the path is fields.3.role and the message names field 0.
        // Archived fields are skipped, so a new field can take over the role of one the draft
        // archives.
        for (std::size_t i = 0; i < v.fields.size(); ++i) {
            const auto& f = v.fields[i];
            if (!f.role || f.archived) continue;
            const auto [it, fresh] = roleHolder.emplace(*f.role, f.label);
            if (!fresh)
                issues.push_back({"fields." + std::to_string(i) + ".role",
                                  "Ce rôle est déjà celui de " + inQuotes(it->second) + "."});
        }
    }
    // A saved field left out stays, archived: its values remain readable.
    if (previous)
        for (const auto& f : previous->fields)
            if (!ids.contains(f.id)) {
                // Goes after the draft's own fields: with A and B saved and a draft of B and C,
                // the version holds B, C, then A archived.
                auto kept = f;
                kept.archived = true;
                v.fields.push_back(kept);
            }
    // Counted after the left-out fields came back, so dropping fields makes no room: 50 saved
    // fields all left out plus 11 new ones make 61, over the 60 the message names.
    if (v.fields.size() > static_cast<std::size_t>(Limits::maxFields))
        issues.push_back({"fields", "60 champs au plus, archivés compris."});

    // A missing key means an empty card, but an explicit null is not an array and gets an issue.
    const auto card = body.value("cardFields", json::array());
    if (!card.is_array())
        issues.push_back({"cardFields", "Une liste de champs est attendue."});
    else {
        for (std::size_t j = 0; j < card.size(); ++j) {
            const auto id = card[j].is_string() ? card[j].get<std::string>() : "";
            // Looks in the completed list, so a card still naming a field the draft left out finds
            // it archived. Archived fields and repeats are dropped without an issue, and the limit
            // below counts what remains.
            const auto* f = v.field(id);
            if (!f)
                issues.push_back({"cardFields." + std::to_string(j), "Ce champ n'est pas dans le modèle."});
            else if (!f->archived &&
                     std::find(v.cardFields.begin(), v.cardFields.end(), id) == v.cardFields.end())
                v.cardFields.push_back(id);
        }
        if (v.cardFields.size() > static_cast<std::size_t>(Limits::maxCardFields))
            issues.push_back({"cardFields", "6 champs au plus sur les cartes."});
    }
    const auto note = trimmed(body.value("changeNote", json(nullptr)));
    if (tooLong(note, 500)) issues.push_back({"changeNote", "500 caractères au plus."});
    if (!note.empty()) v.changeNote = note;
    // Nothing past this line sees a draft with an issue, so isTrade is worked out on checked
    // fields only.
    if (!issues.empty()) throw http::HttpError(422, "Le modèle ne convient pas.", issues);
    v.isTrade = versionIsTrade(v);
    return v;
}

// Sets the template id, number and time itself, whatever `v` carried. The number comes from the
// `tpl` passed in, so that copy must be current: a stale one would repeat a number already used. A
// latestVersion of 0 gives version 1.
TemplateSaved appendVersion(SQLite::Database& db, const std::string& userId, const JournalTemplate& tpl,
                            TemplateVersion v, std::int64_t nowMs, const std::string& historyAction,
                            const std::optional<std::string>& historyId) {
    v.templateId = tpl.id;
    v.version = tpl.latestVersion + 1;
    v.createdMs = nowMs;
    insertVersion(db, v);
    SQLite::Statement q(db,
                        "UPDATE journal_templates SET name = ?, latest_version = ?, updated_ms = ? "
                        "WHERE id = ? AND user_id = ?");
    q.bind(1, v.name);
    q.bind(2, v.version);
    q.bind(3, nowMs);
    q.bind(4, tpl.id);
    q.bind(5, userId);
    q.exec();
    if (!historyAction.empty()) {
        // Only the parts that differ from the previous version are listed. undoHistory later
        // compares each `after` with the current state, so fields must be written through
        // fieldsJson here as they are there.
        std::vector<HistoryChange> changes;
        if (!tpl.latest || tpl.latest->name != v.name)
            changes.push_back({"name", tpl.latest ? json(tpl.latest->name) : json(nullptr), v.name});
        const json before = tpl.latest ? fieldsJson(tpl.latest->fields) : json(nullptr);
        if (before != fieldsJson(v.fields)) changes.push_back({"fields", before, fieldsJson(v.fields)});
        const json beforeCard = tpl.latest ? json(tpl.latest->cardFields) : json(nullptr);
        if (beforeCard != json(v.cardFields)) changes.push_back({"cardFields", beforeCard, v.cardFields});
        // An undo passes its own id, the one undoHistory then marks on the undone record. The
        // undo's record is itself not undoable.
        writeHistory(db, userId,
                     {.id = historyId.value_or(""),
                      .atMs = nowMs,
                      .action = historyAction,
                      .targetKind = "template",
                      .targetId = tpl.id,
                      .summary = historyAction == "undo"
                                     ? "v" + std::to_string(v.version) + " de " + inQuotes(v.name) +
                                           " : modification annulée."
                                     : "v" + std::to_string(v.version) + " de " + inQuotes(v.name) + " créée.",
                      .changes = changes,
                      .undoable = historyAction != "undo"});
    }
    // The result is built in memory to match the rows just written, not read back.
    TemplateSaved out{tpl, v};
    out.tpl.name = v.name;
    out.tpl.latestVersion = v.version;
    out.tpl.updatedMs = nowMs;
    out.tpl.latest = v;
    return out;
}

// The limit is tested before the draft, so a full journal answers 409 even when the draft has
// issues too.
TemplateSaved createTemplate(SQLite::Database& db, const std::string& userId, const json& draft, std::int64_t nowMs) {
    const auto shape = loadShape(db, userId);
    if (shape.templates.size() >= static_cast<std::size_t>(Limits::maxTemplates))
        throw http::HttpError(409, "Le journal garde 30 modèles au plus : supprimes-en un.");
    auto v = readTemplateDraft(draft, shape, nullptr);
    // Starts at version 0 with no latest version, as the insert below does, so that appendVersion
    // makes version 1.
    JournalTemplate tpl{newJournalId("jt_"), v.name, false, 0, std::nullopt, nowMs, nowMs, std::nullopt};
    SQLite::Statement q(db,
                        "INSERT INTO journal_templates (id, user_id, name, latest_version, starter, "
                        "created_ms, updated_ms) VALUES (?, ?, ?, 0, NULL, ?, ?)");
    q.bind(1, tpl.id);
    q.bind(2, userId);
    q.bind(3, tpl.name);
    q.bind(4, nowMs);
    q.bind(5, nowMs);
    q.exec();
    // There is no earlier version to explain, so the note is dropped, though its length was
    // checked.
    v.changeNote.reset();
    // The empty action keeps appendVersion from writing history: the "create" record below stands
    // for both steps.
    auto made = appendVersion(db, userId, tpl, std::move(v), nowMs, "");
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "create",
                  .targetKind = "template",
                  .targetId = tpl.id,
                  .summary = "Modèle " + inQuotes(made.version.name) + " créé.",
                  .changes = {{"name", nullptr, made.version.name},
                              {"fields", nullptr, fieldsJson(made.version.fields)},
                              {"cardFields", nullptr, made.version.cardFields}}});
    return made;
}

TemplateSaved reviseTemplate(SQLite::Database& db, const std::string& userId, const std::string& templateId,
                             const json& draft, std::int64_t nowMs) {
    const auto tpl = ownTemplate(db, userId, templateId);
    const auto shape = loadShape(db, userId);
    const TemplateVersion* previous = tpl.latest ? &*tpl.latest : nullptr;
    auto v = readTemplateDraft(draft, shape, previous);
    // `v` already has its left-out fields back, archived, so omitting a field that was archived at
    // the end of the list counts as no change. The note is not compared: a draft that differs only
    // by its note gets the 409.
    if (previous && previous->name == v.name && fieldsJson(previous->fields) == fieldsJson(v.fields) &&
        previous->cardFields == v.cardFields)
        throw http::HttpError(409, "Rien n'a changé depuis la v" + std::to_string(previous->version) +
                                       " : aucune version créée.");
    return appendVersion(db, userId, tpl, std::move(v), nowMs, "version");
}

JournalTemplate archiveTemplate(SQLite::Database& db, const std::string& userId, const std::string& templateId,
                                bool archived, std::int64_t nowMs) {
    auto tpl = ownTemplate(db, userId, templateId);
    // Asking for the state it already has writes nothing, neither row nor history. Archiving makes
    // no new version.
    if (tpl.archived == archived) return tpl;
    SQLite::Statement q(db, "UPDATE journal_templates SET archived = ?, updated_ms = ? WHERE id = ? AND user_id = ?");
    q.bind(1, archived ? 1 : 0);
    q.bind(2, nowMs);
    q.bind(3, tpl.id);
    q.bind(4, userId);
    q.exec();
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "archive",
                  .targetKind = "template",
                  .targetId = tpl.id,
                  .summary = "Modèle " + inQuotes(tpl.name) + (archived ? " archivé." : " désarchivé."),
                  .changes = {{"archived", tpl.archived, archived}}});
    // Set only after the history record, which needed the old value as its `before`.
    tpl.archived = archived;
    tpl.updatedMs = nowMs;
    return tpl;
}

// Every refusal comes before the first DELETE, so a template still in use keeps all its rows.
void deleteTemplate(SQLite::Database& db, const std::string& userId, const std::string& templateId,
                    std::int64_t nowMs) {
    const auto tpl = ownTemplate(db, userId, templateId);
    SQLite::Statement used(db, "SELECT COUNT(*) FROM journal_entries WHERE user_id = ? AND template_id = ?");
    used.bind(1, userId);
    used.bind(2, tpl.id);
    // COUNT(*) gives one row even with no entries, so the step needs no test.
    used.executeStep();
    if (used.getColumn(0).getInt64() > 0)
        throw http::HttpError(409, "Ce modèle a des entrées (corbeille comprise) : archive-le plutôt.");
    for (const auto& v : listViews(db, userId)) {
        // A view can name a template in two places: its own templateId, or the list in its
        // filters. Either one blocks the deletion.
        const bool named = v.view.value("templateId", json(nullptr)) == json(tpl.id);
        const auto ids = v.filters.value("templateIds", json::array());
        if (named || (ids.is_array() && std::find(ids.begin(), ids.end(), json(tpl.id)) != ids.end()))
            throw http::HttpError(409, "La vue " + inQuotes(v.name) + " choisit ce modèle : archive-le plutôt.");
    }
    if (readSettings(db, userId)["autoEntries"]["templateId"] == json(tpl.id))
        throw http::HttpError(409, "Les entrées automatiques prennent ce modèle : archive-le plutôt.");
    // Versions are matched by template id alone, ownership having been settled by ownTemplate.
    // They go before the template row they belong to.
    SQLite::Statement del(db, "DELETE FROM journal_template_versions WHERE template_id = ?");
    del.bind(1, tpl.id);
    del.exec();
    SQLite::Statement q(db, "DELETE FROM journal_templates WHERE id = ? AND user_id = ?");
    q.bind(1, tpl.id);
    q.bind(2, userId);
    q.exec();
    // Marked as not undoable because the versions are gone: the record keeps the name, not the
    // fields.
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "delete",
                  .targetKind = "template",
                  .targetId = tpl.id,
                  .summary = "Modèle " + inQuotes(tpl.name) + " supprimé.",
                  .changes = {{"name", tpl.name, nullptr}},
                  .undoable = false});
}

}  // namespace tavro::journal

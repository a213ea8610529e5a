/*
 * Turns JSON request bodies into category edits and writes them through SQLite. Functions that
 * take a category id start at ownCategory, which copies the category out of the user's journal
 * shape or answers 404; the checks come next, then the write, a history record and the stored
 * category as the result. valueState and writeValueState share one JSON form, so a state kept in
 * history can be written back. A merge rewrites its entries first and archives the source value
 * last, with one batch id on its records.
 */
#include "journal/journal_categories.h"

#include <SQLiteCpp/Statement.h>

#include <set>

#include "http/error.h"
#include "journal/journal_catalogue.h"
#include "journal/journal_entry_input.h"
#include "journal/journal_history.h"
#include "journal/journal_ids.h"
#include "journal/journal_store.h"
#include "rules/utf8.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

constexpr const char* kUnknownCategory = "Cette catégorie n'existe pas dans ton journal.";
constexpr const char* kUnknownValue = "Cette valeur n'est pas dans la catégorie.";

// Anything but a string gives an empty string, so callers treat a missing, null or numeric field
// like a blank one. Inner spaces stay: in "  a b " the kept bytes run from 2 to 4, which gives "a
// b".
std::string trimmed(const json& v) {
    if (!v.is_string()) return "";
    const auto s = v.get<std::string>();
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}
// A UTF-8 code point takes at most 4 bytes, so 80 of them fit in 320. The byte test refuses no
// valid 80-character label and spares counting very long input.
bool tooLong(const std::string& s) { return s.size() > 320 || rules::codePoints(s) > 80; }
std::string inQuotes(const std::string& s) { return "« " + s + " »"; }

// A malformed id and an id missing from this user's shape get the same 404. The category is
// returned by value because shape is local and a pointer into it would dangle.
JournalCategory ownCategory(SQLite::Database& db, const std::string& userId, const std::string& id) {
    if (!isJournalId("jc_", id)) throw http::HttpError(404, kUnknownCategory);
    const auto shape = loadShape(db, userId);
    const auto* c = shape.category(id);
    if (!c) throw http::HttpError(404, kUnknownCategory);
    return *c;
}

// The pointer refers into c.values, so it is valid as long as the caller keeps c alive and
// unchanged. Archived values are found too; callers that refuse them test that themselves.
const CategoryValue* valueOf(const JournalCategory& c, const std::string& id) {
    for (const auto& v : c.values)
        if (v.id == id) return &v;
    return nullptr;
}

// Values live in their own table, so writing one leaves the category row as it was. This moves the
// category's updated_ms along with it.
void touch(SQLite::Database& db, const std::string& categoryId, std::int64_t nowMs) {
    SQLite::Statement q(db, "UPDATE journal_categories SET updated_ms = ? WHERE id = ?");
    q.bind(1, nowMs);
    q.bind(2, categoryId);
    q.exec();
}

// A label already worn by another live value of the category, compared without case.
bool labelTaken(const JournalCategory& c, const std::string& label, const std::string& except = "") {
    // Passing the value's own id as except lets a rename change just the case, such as "peur" to
    // "Peur". Archived values are skipped, so their label can be reused in the meantime.
    const auto folded = foldCase(label);
    for (const auto& v : c.values)
        if (v.id != except && !v.archived && foldCase(v.label) == folded) return true;
    return false;
}

JournalCategory reread(SQLite::Database& db, const std::string& userId, const std::string& id) {
    return ownCategory(db, userId, id);
}

}  // namespace

// A value that was not merged gets an explicit null, not a missing key, so two states compare with
// == and writeValueState can index the keys directly.
json valueState(const CategoryValue& v) {
    return {{"label", v.label},
            {"color", v.color},
            {"archived", v.archived},
            {"mergedInto", v.mergedInto ? json(*v.mergedInto) : json(nullptr)}};
}

// state must hold the four keys valueState writes, with the same types: indexing a missing key of
// a const json object is undefined behaviour. The four columns are overwritten together.
void writeValueState(SQLite::Database& db, const std::string& valueId, const json& state) {
    SQLite::Statement q(db,
                        "UPDATE journal_category_values SET label = ?, color = ?, archived = ?, "
                        "merged_into = ? WHERE id = ?");
    q.bind(1, state["label"].get<std::string>());
    q.bind(2, state["color"].get<std::string>());
    q.bind(3, state["archived"].get<bool>() ? 1 : 0);
    // Calling bind with an index and no value binds SQL NULL, which clears merged_into when the
    // restored state dates from before a merge.
    if (state["mergedInto"].is_string())
        q.bind(4, state["mergedInto"].get<std::string>());
    else
        q.bind(4);
    q.bind(5, valueId);
    q.exec();
}

JournalCategory createCategoryFromBody(SQLite::Database& db, const std::string& userId, const json& body,
                                       std::int64_t nowMs) {
    std::vector<http::Issue> issues;
    for (const auto& [k, v] : body.items())
        if (k != "name" && k != "values") issues.push_back({k, "Clé inconnue : « " + k + " »."});
    const auto name = trimmed(body.value("name", json(nullptr)));
    if (name.empty())
        issues.push_back({"name", "Donne un nom à la catégorie."});
    else if (tooLong(name))
        issues.push_back({"name", "80 caractères au plus."});
    const auto values = body.value("values", json::array());
    std::vector<std::pair<std::string, std::string>> kept;
    std::set<std::string> seen;
    // A list that is too long gets one issue and its items are not looked at, which bounds both
    // the work and the size of the answer.
    if (!values.is_array() || values.size() > static_cast<std::size_t>(Limits::maxCategoryValues))
        issues.push_back({"values", "100 valeurs au plus."});
    else
        for (std::size_t i = 0; i < values.size(); ++i) {
            const auto p = "values." + std::to_string(i);
            const auto& v = values[i];
            const auto label = v.is_object() ? trimmed(v.value("label", json(nullptr))) : "";
            const auto color = v.is_object() ? v.value("color", json(nullptr)) : json(nullptr);
            if (label.empty())
                issues.push_back({p + ".label", "Donne un nom à la valeur."});
            else if (tooLong(label))
                issues.push_back({p + ".label", "80 caractères au plus."});
            // The pair is kept when the colour is known, the label is not empty and its folded
            // form is new. A repeated label is dropped without an issue: "Peur" then "peur" leaves
            // "Peur" with the first colour.
            if (!color.is_string() || !isColor(color.get<std::string>()))
                issues.push_back({p + ".color", "Couleur inconnue."});
            else if (!label.empty() && seen.insert(foldCase(label)).second)
                kept.emplace_back(label, color.get<std::string>());
        }
    if (!issues.empty()) throw http::HttpError(422, "La catégorie ne convient pas.", issues);
    if (loadShape(db, userId).categories.size() >= static_cast<std::size_t>(Limits::maxCategories))
        throw http::HttpError(409, "Le journal garde 30 catégories au plus : archives-en une.");
    return createCategory(db, userId, name, kept, nowMs, std::nullopt);
}

JournalCategory changeCategory(SQLite::Database& db, const std::string& userId, const std::string& categoryId,
                               const json& body, std::int64_t nowMs) {
    auto c = ownCategory(db, userId, categoryId);
    // One key, and one of these two: past this test a body without name must have archived, so the
    // else branch can read it directly.
    if (body.size() != 1 || !(body.contains("name") || body.contains("archived")))
        throw http::HttpError(422, "Donne le nom ou l'archivage.", {{"name", "Un nom ou un archivage est attendu."}});
    if (body.contains("name")) {
        const auto name = trimmed(body["name"]);
        if (name.empty()) throw http::HttpError(422, "La catégorie ne convient pas.", {{"name", "Donne un nom à la catégorie."}});
        if (tooLong(name)) throw http::HttpError(422, "La catégorie ne convient pas.", {{"name", "80 caractères au plus."}});
        // An unchanged name returns before the update, so history gets no empty record. The
        // comparison is exact: a change of case counts as a rename.
        if (name == c.name) return c;
        SQLite::Statement q(db, "UPDATE journal_categories SET name = ?, updated_ms = ? WHERE id = ?");
        q.bind(1, name);
        q.bind(2, nowMs);
        q.bind(3, c.id);
        q.exec();
        writeHistory(db, userId,
                     {.atMs = nowMs,
                      .action = "rename",
                      .targetKind = "category",
                      .targetId = c.id,
                      .summary = "Catégorie " + inQuotes(c.name) + " renommée " + inQuotes(name) + ".",
                      .changes = {{"name", c.name, name}}});
    } else {
        if (!body["archived"].is_boolean())
            throw http::HttpError(422, "La catégorie ne convient pas.", {{"archived", "Oui ou non est attendu."}});
        const bool archived = body["archived"].get<bool>();
        if (archived == c.archived) return c;
        SQLite::Statement q(db, "UPDATE journal_categories SET archived = ?, updated_ms = ? WHERE id = ?");
        q.bind(1, archived ? 1 : 0);
        q.bind(2, nowMs);
        q.bind(3, c.id);
        q.exec();
        writeHistory(db, userId,
                     {.atMs = nowMs,
                      .action = "archive",
                      .targetKind = "category",
                      .targetId = c.id,
                      .summary = "Catégorie " + inQuotes(c.name) + (archived ? " archivée." : " désarchivée."),
                      .changes = {{"archived", c.archived, archived}}});
    }
    return reread(db, userId, c.id);
}

JournalCategory addValueFromBody(SQLite::Database& db, const std::string& userId, const std::string& categoryId,
                                 const json& body, std::int64_t nowMs) {
    const auto c = ownCategory(db, userId, categoryId);
    std::vector<http::Issue> issues;
    const auto label = trimmed(body.value("label", json(nullptr)));
    const auto color = body.value("color", json(nullptr));
    if (label.empty())
        issues.push_back({"label", "Donne un nom à la valeur."});
    else if (tooLong(label))
        issues.push_back({"label", "80 caractères au plus."});
    else if (labelTaken(c, label))
        issues.push_back({"label", "Cette valeur est déjà dans la catégorie."});
    if (!color.is_string() || !isColor(color.get<std::string>())) issues.push_back({"color", "Couleur inconnue."});
    if (!issues.empty()) throw http::HttpError(422, "La valeur ne convient pas.", issues);
    if (c.archived) throw http::HttpError(409, "Catégorie archivée : désarchive-la pour lui ajouter une valeur.");
    if (c.values.size() >= static_cast<std::size_t>(Limits::maxCategoryValues))
        throw http::HttpError(409, "Une catégorie garde 100 valeurs au plus.");
    // The new value is read as the last one of the returned category, so this relies on
    // addCategoryValues putting it at the end.
    auto made = addCategoryValues(db, userId, c.id, {{label, color.get<std::string>()}}, nowMs);
    const auto& v = made.values.back();
    // The before side is null because the value did not exist. Such a state has no label or colour
    // for writeValueState to restore, and the record is marked as not undoable.
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "update",
                  .targetKind = "category",
                  .targetId = c.id,
                  .summary = "Valeur " + inQuotes(label) + " ajoutée à " + inQuotes(c.name) + ".",
                  .changes = {{"values." + v.id, nullptr, valueState(v)}},
                  .undoable = false});
    return made;
}

JournalCategory changeValue(SQLite::Database& db, const std::string& userId, const std::string& categoryId,
                            const std::string& valueId, const json& body, std::int64_t nowMs) {
    const auto c = ownCategory(db, userId, categoryId);
    const auto* found = valueOf(c, valueId);
    if (!found) throw http::HttpError(404, kUnknownValue);
    const auto before = *found;
    auto after = before;
    if (body.size() != 1)
        throw http::HttpError(422, "Donne un seul changement.", {{"label", "Un libellé, une couleur ou un archivage."}});
    std::string action = "update", summary;
    if (body.contains("label")) {
        const auto label = trimmed(body["label"]);
        if (label.empty()) throw http::HttpError(422, "La valeur ne convient pas.", {{"label", "Donne un nom à la valeur."}});
        if (tooLong(label)) throw http::HttpError(422, "La valeur ne convient pas.", {{"label", "80 caractères au plus."}});
        if (labelTaken(c, label, before.id))
            throw http::HttpError(422, "La valeur ne convient pas.", {{"label", "Cette valeur est déjà dans la catégorie."}});
        after.label = label;
        action = "rename";
        summary = inQuotes(before.label) + " renommée " + inQuotes(label) + ".";
    } else if (body.contains("color")) {
        if (!body["color"].is_string() || !isColor(body["color"].get<std::string>()))
            throw http::HttpError(422, "La valeur ne convient pas.", {{"color", "Couleur inconnue."}});
        after.color = body["color"].get<std::string>();
        summary = "Couleur de " + inQuotes(before.label) + " changée.";
    } else if (body.contains("archived")) {
        if (!body["archived"].is_boolean())
            throw http::HttpError(422, "La valeur ne convient pas.", {{"archived", "Oui ou non est attendu."}});
        after.archived = body["archived"].get<bool>();
        // The merge moved entries over to the target value, so bringing this value back alone
        // would not return them to it.
        if (!after.archived && before.mergedInto)
            throw http::HttpError(409, "Une valeur fusionnée ne se désarchive pas : annule plutôt la fusion.");
        // While the value was archived its label was free, so another live value may have taken
        // it; two live values must not share a label.
        if (!after.archived && labelTaken(c, before.label, before.id))
            throw http::HttpError(409, "Une autre valeur porte déjà ce nom.");
        action = "archive";
        summary = inQuotes(before.label) + (after.archived ? " archivée." : " désarchivée.");
    } else {
        throw http::HttpError(422, "Donne un seul changement.", {{"label", "Un libellé, une couleur ou un archivage."}});
    }
    // Sending what the value already has, such as archived true for an archived value, returns
    // here with no write and no history record.
    if (valueState(before) == valueState(after)) return c;
    writeValueState(db, before.id, valueState(after));
    touch(db, c.id, nowMs);
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = action,
                  .targetKind = "category",
                  .targetId = c.id,
                  .summary = summary,
                  .changes = {{"values." + before.id, valueState(before), valueState(after)}}});
    return reread(db, userId, c.id);
}

Merged mergeValues(SQLite::Database& db, const std::string& userId, const std::string& categoryId,
                   const json& body, std::int64_t nowMs) {
    const auto c = ownCategory(db, userId, categoryId);
    const auto from = body.value("from", json(nullptr));
    const auto into = body.value("into", json(nullptr));
    const auto* source = from.is_string() ? valueOf(c, from.get<std::string>()) : nullptr;
    const auto* target = into.is_string() ? valueOf(c, into.get<std::string>()) : nullptr;
    std::vector<http::Issue> issues;
    if (!source)
        issues.push_back({"from", kUnknownValue});
    else if (source->archived)
        issues.push_back({"from", "Cette valeur est archivée."});
    if (!target)
        issues.push_back({"into", kUnknownValue});
    else if (target->archived)
        issues.push_back({"into", "Une valeur archivée ne reçoit pas de fusion."});
    else if (source && source->id == target->id)
        issues.push_back({"into", "Une valeur ne se fusionne pas dans elle-même."});
    if (!issues.empty()) throw http::HttpError(422, "La fusion ne convient pas.", issues);

    Merged out;
    // Created before the entries are rewritten, because each entry's mark and the final category
    // record carry the same id.
    out.batchId = newHistoryBatchId();
    const auto shape = loadShape(db, userId);
    // The entries outside the trash whose value is the source, found through the value index.
    SQLite::Statement q(db,
                        "SELECT DISTINCT v.entry_id FROM journal_entry_values v JOIN journal_entries e "
                        "ON e.id = v.entry_id WHERE e.user_id = ? AND e.status <> 'deleted' AND "
                        "v.category_id = ? AND v.txt = ? ORDER BY v.entry_id");
    // DISTINCT matters because several fields of one entry can hold the source. Choices are
    // indexed by value id, not by label (see deriveEntry), so the id is bound here.
    q.bind(1, userId);
    q.bind(2, c.id);
    q.bind(3, source->id);
    // The ids are collected first, so updateEntry does not start to write while the query is still
    // walking the rows.
    std::vector<std::string> ids;
    while (q.executeStep()) ids.push_back(q.getColumn(0).getString());
    for (const auto& e : readEntries(db, userId, ids)) {
        // Each entry is read against the template version it was made with, since that version
        // says which fields draw on this category. An entry whose version is not found is left as
        // it is.
        const auto* version = shape.version(e.templateId, e.templateVersion);
        if (!version) continue;
        auto in = entryInputOf(e);
        for (const auto& f : version->fields) {
            if (f.categoryId != std::optional(c.id) || !in.values.contains(f.id)) continue;
            auto& v = in.values[f.id];
            if (v.is_string() && v == source->id) v = target->id;
            if (v.is_array()) {
                // An entry may already hold the target, and readValue refuses a repeated element,
                // so repeats are dropped and the order is kept. Merging A into B turns [A, C, B]
                // into [B, C].
                json deduped = json::array();
                for (const auto& item : v) {
                    const json mapped = item == source->id ? json(target->id) : item;
                    if (std::find(deduped.begin(), deduped.end(), mapped) == deduped.end()) deduped.push_back(mapped);
                }
                v = deduped;
            }
        }
        const ChangeMark mark{.historyId = "",
                              .action = "merge",
                              .batchId = out.batchId,
                              .summary = "Fusion de " + inQuotes(source->label) + " dans " +
                                         inQuotes(target->label) + " : entrée " + inQuotes(e.title) + "."};
        if (updateEntry(db, userId, shape, e.id, in, nowMs, &mark)) ++out.entries;
    }
    // The source is not deleted: it is archived and points to its target, so entries in the trash
    // that still hold its id find a label, and an undo has a row to restore.
    auto merged = *source;
    merged.archived = true;
    merged.mergedInto = target->id;
    writeValueState(db, source->id, valueState(merged));
    touch(db, c.id, nowMs);
    // This record carries the source's own change. The plural starts at 2, as French wants: 0 and
    // 1 both give "entrée changée".
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "merge",
                  .targetKind = "category",
                  .targetId = c.id,
                  .batchId = out.batchId,
                  .summary = inQuotes(source->label) + " fusionnée dans " + inQuotes(target->label) + " : " +
                             std::to_string(out.entries) + (out.entries > 1 ? " entrées changées." : " entrée changée."),
                  .changes = {{"values." + source->id, valueState(*source), valueState(merged)}}});
    out.category = reread(db, userId, c.id);
    return out;
}

}  // namespace tavro::journal

/*
 * Undoes a history record, or the whole batch it belongs to, by writing the `before` of its
 * changes back. undoHistory first refuses records it cannot undo, then reads each target and
 * compares its current state with the recorded `after`, so newer changes are not overwritten. It
 * then calls putBack from the last record to the first and links each record to its undo. The `at`
 * function reads state by the same paths the changes use, which makes the comparison possible. The
 * kinds accepted by `supported` must have a branch in putBack.
 */
#include "journal/journal_undo.h"

#include <SQLiteCpp/Statement.h>

#include <set>

#include "http/error.h"
#include "journal/journal_categories.h"
#include "journal/journal_ids.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"
#include "journal/journal_templates.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

constexpr const char* kChangedSince =
    "Impossible d'annuler : ce qu'elle a changé a été modifié depuis. Annule d'abord les "
    "modifications plus récentes.";

// The state of a target as its history records name it, path by path.
struct Target {
    // readTarget fills the member that fits the record's targetKind; a target that no longer
    // exists leaves its optional empty.
    std::optional<JournalEntry> entry;
    std::optional<JournalTemplate> tpl;
    std::optional<JournalCategory> category;
    std::optional<SavedView> view;
    json settings;
};

// The keys are the first parts of an entry's change paths. Links are narrowed to the strategy, so
// other links are neither compared nor put back here. links must hold a "strategy" key, since
// operator[] on a const json does not add one.
json entryState(const JournalEntry& e) {
    return {{"eventMs", e.eventMs}, {"values", e.values},           {"tags", e.tags},
            {"status", e.status},   {"attachments", e.attachments}, {"links", {{"strategy", e.links["strategy"]}}}};
}

Target readTarget(SQLite::Database& db, const std::string& userId, const HistoryRecord& r) {
    Target t;
    if (r.targetKind == "entry") t.entry = readEntry(db, userId, r.targetId);
    if (r.targetKind == "template" || r.targetKind == "category") {
        const auto shape = loadShape(db, userId);
        // Copied out because the pointers lead into `shape`, which ends with this block.
        if (const auto* tpl = shape.templateById(r.targetId)) t.tpl = *tpl;
        if (const auto* c = shape.category(r.targetId)) t.category = *c;
    }
    if (r.targetKind == "view")
        for (auto& v : listViews(db, userId))
            if (v.id == r.targetId) t.view = v;
    if (r.targetKind == "settings") t.settings = readSettings(db, userId);
    return t;
}

// Splits at the first dot: "values.f12ab34cd" gives head "values" and tail "f12ab34cd", and
// "eventMs" gives an empty tail. A missing target or key reads as null, which equals the `after`
// of a change that removed a value.
json at(const Target& t, const HistoryRecord& r, const std::string& path) {
    const auto dot = path.find('.');
    const auto head = path.substr(0, dot);
    const auto tail = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (r.targetKind == "entry") {
        if (!t.entry) return nullptr;
        const auto s = entryState(*t.entry);
        if (tail.empty()) return s.value(head, json(nullptr));
        return s.value(head, json::object()).value(tail, json(nullptr));
    }
    if (r.targetKind == "template") {
        if (!t.tpl) return nullptr;
        // Archiving belongs to the template itself, so it is answered before asking for a latest
        // version, which the other paths need.
        if (path == "archived") return t.tpl->archived;
        if (!t.tpl->latest) return nullptr;
        if (path == "name") return t.tpl->latest->name;
        if (path == "fields") return fieldsJson(t.tpl->latest->fields);
        if (path == "cardFields") return t.tpl->latest->cardFields;
        return nullptr;
    }
    if (r.targetKind == "category") {
        if (!t.category) return nullptr;
        if (path == "name") return t.category->name;
        if (path == "archived") return t.category->archived;
        // Values are found by id, and valueState gives the same form that writeValueState takes
        // back in putBack.
        if (head == "values")
            for (const auto& v : t.category->values)
                if (v.id == tail) return valueState(v);
        return nullptr;
    }
    if (r.targetKind == "settings") return t.settings.value(path, json(nullptr));
    if (r.targetKind == "view" && t.view) {
        if (path == "name") return t.view->name;
        if (path == "view") return t.view->view;
        if (path == "filters") return t.view->filters;
        if (path == "columns") return t.view->columns;
        if (path == "sort") return t.view->sort;
    }
    return nullptr;
}

// Whether this engine knows how to put the record's "before" back.
bool supported(const HistoryRecord& r) {
    // Keep in step with putBack: a kind accepted here without a branch there would return false
    // and be marked undone with nothing restored.
    if (r.action == "undo" || r.action == "purge" || r.action == "import") return false;
    // putBack only rewrites columns of an existing view, so creating or deleting one is not
    // covered.
    if (r.targetKind == "view") return r.action == "update" || r.action == "rename";
    // deleteTemplate erases the versions, so there is nothing to bring back.
    if (r.targetKind == "template" && r.action == "delete") return false;
    return r.targetKind == "entry" || r.targetKind == "template" || r.targetKind == "category" ||
           r.targetKind == "settings";
}

// `e` must still carry the status from before the move: trashing a saved entry stores "saved" in
// status_before_trash. Any other target status clears that column and deleted_ms to NULL. The row
// is matched by id alone, so `e` must have been read for the right user.
void setEntryStatus(SQLite::Database& db, const JournalEntry& e, const std::string& status, std::int64_t nowMs) {
    SQLite::Statement q(db,
                        "UPDATE journal_entries SET status = ?, status_before_trash = ?, deleted_ms = ?, "
                        "updated_ms = ? WHERE id = ?");
    q.bind(1, status);
    if (status == "deleted") {
        q.bind(2, e.status);
        q.bind(3, nowMs);
    } else {
        q.bind(2);
        q.bind(3);
    }
    q.bind(4, nowMs);
    q.bind(5, e.id);
    q.exec();
}

// A table name cannot be bound as a parameter, so `table` becomes part of the SQL: pass literals
// only, naming tables that have archived and updated_ms.
void setArchived(SQLite::Database& db, const char* table, const std::string& id, bool archived, std::int64_t nowMs) {
    SQLite::Statement q(db, std::string("UPDATE ") + table + " SET archived = ?, updated_ms = ? WHERE id = ?");
    q.bind(1, archived ? 1 : 0);
    q.bind(2, nowMs);
    q.bind(3, id);
    q.exec();
}

// Puts back what `r` changed. Returns true when it wrote the undo record itself (an entry's
// rewrite records its own, under `undoId`).
bool putBack(SQLite::Database& db, const std::string& userId, const HistoryRecord& r, const Target& t,
             const std::string& undoId, const std::optional<std::string>& batchId, std::int64_t nowMs) {
    if (r.targetKind == "entry") {
        const auto& e = *t.entry;
        // Undoing a creation moves the entry to the trash instead of erasing it, and the status it
        // had is kept.
        if (r.action == "create") {
            setEntryStatus(db, e, "deleted", nowMs);
            return false;
        }
        // Starts from the current state and overwrites only the paths this record changed, so
        // later edits to other fields survive. For a dotted path, a null `before` means the key
        // did not exist: a value that went from nothing to 5 is erased, while one that went from 2
        // to 5 becomes 2.
        json state = entryState(e);
        for (const auto& c : r.changes) {
            const auto dot = c.path.find('.');
            if (dot == std::string::npos)
                state[c.path] = c.before;
            else if (c.before.is_null())
                state[c.path.substr(0, dot)].erase(c.path.substr(dot + 1));
            else
                state[c.path.substr(0, dot)][c.path.substr(dot + 1)] = c.before;
        }
        auto current = e;
        const auto wanted = state["status"].is_string() ? state["status"].get<std::string>() : e.status;
        // Leaves the trash first, because the rewrite below runs only for an entry outside it. The
        // local copy follows, so the later comparison does not count this move as a change.
        if (current.status == "deleted" && wanted != "deleted") {
            setEntryStatus(db, current, wanted, nowMs);
            current.status = wanted;
        }
        // Begins with the whole current entry so that parts outside entryState go through the
        // update unchanged.
        auto in = entryInputOf(current);
        in.eventMs = state["eventMs"].get<std::int64_t>();
        in.values = state["values"];
        in.tags = state["tags"].get<std::vector<std::string>>();
        in.attachments = state["attachments"].get<std::vector<std::string>>();
        // "deleted" is never passed to the update; the move to the trash is made at the end of
        // this branch.
        if (wanted != "deleted") in.status = wanted;
        // If the loop erased the strategy, this access puts null there, and the link is then
        // cleared by the reset below.
        const auto& s = state["links"]["strategy"];
        in.strategy.reset();
        if (s.is_object())
            in.strategy = StrategyLink{s["strategyId"].get<std::string>(),
                                       s["version"].is_number_integer() ? std::optional(s["version"].get<int>()) : std::nullopt};
        bool wrote = false;
        if (current.status != "deleted") {
            const ChangeMark mark{undoId, "undo", batchId, "Annulation : " + r.summary};
            // Tells whether the rewrite changed anything. When only the status moved,
            // setEntryStatus did the work before this point, both states are equal, and the false
            // result makes undoHistory write the record.
            const auto before = entryState(current);
            const auto after = updateEntry(db, userId, loadShape(db, userId), current.id, in, nowMs, &mark);
            wrote = after && entryState(*after) != before;
        }
        // Comes after the rewrite, so an entry whose restoring is undone gets its other values
        // back before it returns to the trash.
        if (wanted == "deleted" && current.status != "deleted") setEntryStatus(db, current, "deleted", nowMs);
        return wrote;
    }
    if (r.targetKind == "template") {
        const auto& tpl = *t.tpl;
        // Archived, not erased: its versions stay for entries written with them.
        if (r.action == "create") {
            setArchived(db, "journal_templates", tpl.id, true, nowMs);
            return false;
        }
        bool version = false;
        // Archiving is put back directly on the row, while name, fields and card share one new
        // version however many of them changed.
        for (const auto& c : r.changes) {
            if (c.path == "archived") setArchived(db, "journal_templates", tpl.id, c.before.get<bool>(), nowMs);
            if (c.path == "name" || c.path == "fields" || c.path == "cardFields") version = true;
        }
        if (!version || !tpl.latest) return false;
        // An undo moves forward instead of removing a version: undoing v3 while it is the latest
        // writes v4 with the parts v3 had changed as they were in v2.
        TemplateVersion v = *tpl.latest;
        v.changeNote = "Annulation d'une modification.";
        for (const auto& c : r.changes) {
            if (c.path == "name" && c.before.is_string()) v.name = c.before;
            if (c.path == "cardFields" && c.before.is_array()) v.cardFields = c.before.get<std::vector<std::string>>();
            if (c.path == "fields" && c.before.is_array()) {
                auto fields = fieldsFromStored(c.before);
                std::set<std::string> ids;
                for (const auto& f : fields) ids.insert(f.id);
                // A field the undone version added stays, archived, so its values stay readable.
                for (const auto& f : tpl.latest->fields)
                    if (!ids.contains(f.id)) {
                        // If the older version had A and B and the latest has A, B and C, the new
                        // one lists A, B, then C archived.
                        auto kept = f;
                        kept.archived = true;
                        fields.push_back(kept);
                    }
                v.fields = fields;
            }
        }
        // The fields may have changed which of the side, entry and exit roles are live, so the
        // flag copied from the latest version cannot be kept.
        v.isTrade = versionIsTrade(v);
        appendVersion(db, userId, tpl, v, nowMs, "undo", undoId);
        // appendVersion has written the undo record under undoId, so undoHistory must not write a
        // second one.
        return true;
    }
    if (r.targetKind == "category") {
        const auto& c = *t.category;
        if (r.action == "create") {
            setArchived(db, "journal_categories", c.id, true, nowMs);
            return false;
        }
        for (const auto& ch : r.changes) {
            if (ch.path == "archived") setArchived(db, "journal_categories", c.id, ch.before.get<bool>(), nowMs);
            if (ch.path == "name") {
                SQLite::Statement q(db, "UPDATE journal_categories SET name = ?, updated_ms = ? WHERE id = ?");
                q.bind(1, ch.before.get<std::string>());
                q.bind(2, nowMs);
                q.bind(3, c.id);
                q.exec();
            }
            if (ch.path.rfind("values.", 0) == 0) {
                // 7 is the length of "values.".
                const auto valueId = ch.path.substr(7);
                if (ch.before.is_object())
                    writeValueState(db, valueId, ch.before);
                else {
                    // The record had added this value, so there is no earlier state. It stays,
                    // archived, in the form the record left it.
                    auto archived = ch.after;
                    archived["archived"] = true;
                    writeValueState(db, valueId, archived);
                }
            }
        }
        return false;
    }
    if (r.targetKind == "settings") {
        for (const auto& c : r.changes)
            if (c.path == "autoEntries") {
                SQLite::Statement q(db, "UPDATE journal_settings SET auto_entries = ? WHERE user_id = ?");
                q.bind(1, c.before.dump());
                q.bind(2, userId);
                q.exec();
            }
        return false;
    }
    if (r.targetKind == "view") {
        for (const auto& c : r.changes) {
            static const std::set<std::string> columns{"name", "view", "filters", "columns", "sort"};
            // The path becomes a column name in the SQL below, so only names from this fixed set
            // may pass; other paths are skipped.
            if (!columns.contains(c.path)) continue;
            SQLite::Statement q(db, "UPDATE journal_views SET " + c.path + " = ?, updated_ms = ? WHERE id = ? AND user_id = ?");
            // The name is stored as plain text and the other columns as JSON text, so only the
            // name is bound without dump(). A null becomes an SQL NULL.
            if (c.path == "name")
                q.bind(1, c.before.get<std::string>());
            else if (c.before.is_null())
                q.bind(1);
            else
                q.bind(1, c.before.dump());
            q.bind(2, nowMs);
            q.bind(3, r.targetId);
            q.bind(4, userId);
            q.exec();
        }
    }
    return false;
}

}  // namespace

// Naming one record of a batch undoes the whole batch. A malformed id gets the same 404 as an
// unknown one.
Undone undoHistory(SQLite::Database& db, const std::string& userId, const std::string& recordId, std::int64_t nowMs) {
    const auto record = isJournalId("jh_", recordId) ? historyById(db, userId, recordId) : std::nullopt;
    if (!record) throw http::HttpError(404, "Cette modification n'est pas dans l'historique.");
    const auto records = record->batchId ? historyOfBatch(db, userId, *record->batchId) : std::vector{*record};
    // One record already undone or not supported refuses the whole batch.
    for (const auto& r : records) {
        if (r.undoneBy) throw http::HttpError(409, "Cette modification est déjà annulée.");
        if (!r.undoable || !supported(r)) throw http::HttpError(409, "Cette modification ne s'annule pas.");
    }
    // Every record is checked before any is put back: the batch is undone whole or not at all.
    std::vector<Target> targets;
    for (const auto& r : records) {
        auto t = readTarget(db, userId, r);
        // For a name changed from A to B, the undo goes on only if it is still B; if it is now C,
        // the 409 keeps C from being lost.
        for (const auto& c : r.changes)
            if (at(t, r, c.path) != c.after) throw http::HttpError(409, kChangedSince);
        if (r.targetKind == "entry" && t.entry && t.entry->status == "deleted" && r.action != "delete") {
            // Values can still match while the entry was trashed by a later change, which the
            // comparison alone does not see. A record that changed the status itself has just
            // matched its `after`, so it accounts for the trash and may go on.
            bool restores = false;
            for (const auto& c : r.changes)
                if (c.path == "status") restores = true;
            if (!restores)
                throw http::HttpError(409, "Une entrée de ce lot est à la corbeille : restaure-la d'abord.");
        }
        targets.push_back(std::move(t));
    }
    Undone out;
    // Several undo records share a batch of their own, while a single one has none.
    const std::optional<std::string> batch = records.size() > 1 ? std::optional(newHistoryBatchId()) : std::nullopt;
    // Goes backwards so that later changes come off before those they were built on. The index is
    // tested and then lowered: 3 records give 2, 1, 0, without an unsigned value passing below
    // zero.
    for (std::size_t i = records.size(); i-- > 0;) {
        const auto& r = records[i];
        // Made before putBack because either side may write the record, and markUndone needs the
        // same id in both cases.
        const auto undoId = newJournalId("jh_");
        // A template's state is read again: an earlier record of the batch may have moved it.
        const auto target = r.targetKind == "template" ? readTarget(db, userId, r) : targets[i];
        if (!putBack(db, userId, r, target, undoId, batch, nowMs)) {
            HistoryRecord u{.id = undoId,
                            .atMs = nowMs,
                            .action = "undo",
                            .targetKind = r.targetKind,
                            .targetId = r.targetId,
                            .batchId = batch,
                            .summary = "Annulation : " + r.summary,
                            .undoable = false};
            // An undo reads as the reverse change: the old `after` is its `before`.
            for (const auto& c : r.changes) u.changes.push_back({c.path, c.after, c.before});
            writeHistory(db, userId, u);
        }
        markUndone(db, r.id, undoId);
        ++out.undone;
    }
    // Read again so that the returned records carry the undoneBy just written.
    for (const auto& r : records) out.records.push_back(*historyById(db, userId, r.id));
    // For a batch, this is the undo of its first record; the others are reached through each
    // record's undoneBy.
    out.undo = *historyById(db, userId, *out.records.front().undoneBy);
    return out;
}

}  // namespace tavro::journal

/*
 * Keeps the log of changes to a user's journal in SQLite and hands it back by target, by batch or
 * by id. diffPaths compares two JSON states and yields the changes a record carries; writeHistory
 * stores them as JSON text, and readRow rebuilds them for the three lookups. A per-user sequence
 * number gives the reading order. Records are added by insert, and the one later update here is
 * markUndone, which links a record to its undo.
 */
#include "journal/journal_history.h"

#include <SQLiteCpp/Statement.h>

#include <set>

#include "journal/journal_ids.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// The order is a contract with readRow, which reads these columns by position from 0 to 11. A
// column added in the middle shifts the indexes after it.
constexpr const char* kColumns =
    "id, at_ms, actor, label, action, target_kind, target_id, batch_id, summary, changes, "
    "undoable, undone_by";

HistoryRecord readRow(SQLite::Statement& q) {
    HistoryRecord r;
    r.id = q.getColumn(0).getString();
    r.atMs = q.getColumn(1).getInt64();
    r.actor = q.getColumn(2).getString();
    r.label = q.getColumn(3).getString();
    r.action = q.getColumn(4).getString();
    r.targetKind = q.getColumn(5).getString();
    r.targetId = q.getColumn(6).getString();
    // A NULL batch stays an unset optional, which differs from an empty string; undone_by below is
    // read the same way.
    if (!q.getColumn(7).isNull()) r.batchId = q.getColumn(7).getString();
    r.summary = q.getColumn(8).getString();
    for (const auto& c : json::parse(q.getColumn(9).getString()))
        r.changes.push_back({c["path"].get<std::string>(), c["before"], c["after"]});
    r.undoable = q.getColumn(10).getInt() != 0;
    if (!q.getColumn(11).isNull()) r.undoneBy = q.getColumn(11).getString();
    return r;
}

}  // namespace

// Records written with the same batch id come back together from historyOfBatch.
std::string newHistoryBatchId() { return newJournalId("jb_"); }

// The record is taken by value so that a missing id can be filled in. The generated id is not
// returned, so a caller that needs it later, for markUndone say, sets it beforehand.
void writeHistory(SQLite::Database& db, const std::string& userId, HistoryRecord r) {
    if (r.id.empty()) r.id = newJournalId("jh_");
    json changes = json::array();
    for (const auto& c : r.changes)
        changes.push_back({{"path", c.path}, {"before", c.before}, {"after", c.after}});
    // The next sequence number is worked out inside the insert: 1 for a user's first record, then
    // the highest plus one. ?2 reuses the bound user id, so the plain marks after it carry on from
    // 3, matching the binds below. undone_by starts as NULL whatever the record holds.
    SQLite::Statement q(db,
                        "INSERT INTO journal_history (id, user_id, seq, at_ms, actor, label, action, "
                        "target_kind, target_id, batch_id, summary, changes, undoable, undone_by) "
                        "VALUES (?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM journal_history "
                        "WHERE user_id = ?2), ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL)");
    q.bind(1, r.id);
    q.bind(2, userId);
    q.bind(3, r.atMs);
    q.bind(4, r.actor);
    q.bind(5, r.label);
    q.bind(6, r.action);
    q.bind(7, r.targetKind);
    q.bind(8, r.targetId);
    // bind with an index and no value stores NULL.
    if (r.batchId)
        q.bind(9, *r.batchId);
    else
        q.bind(9);
    q.bind(10, r.summary);
    q.bind(11, changes.dump());
    q.bind(12, r.undoable ? 1 : 0);
    q.exec();
}

// Oldest first, by sequence number rather than time, so records made in the same millisecond keep
// the order in which they were written.
std::vector<HistoryRecord> historyOfTarget(SQLite::Database& db, const std::string& userId,
                                           const std::string& kind, const std::string& id) {
    SQLite::Statement q(db, std::string("SELECT ") + kColumns +
                                " FROM journal_history WHERE user_id = ? AND target_kind = ? AND "
                                "target_id = ? ORDER BY seq");
    q.bind(1, userId);
    q.bind(2, kind);
    q.bind(3, id);
    std::vector<HistoryRecord> out;
    while (q.executeStep()) out.push_back(readRow(q));
    return out;
}

std::vector<HistoryRecord> historyOfBatch(SQLite::Database& db, const std::string& userId,
                                          const std::string& batchId) {
    SQLite::Statement q(db, std::string("SELECT ") + kColumns +
                                " FROM journal_history WHERE user_id = ? AND batch_id = ? ORDER BY seq");
    q.bind(1, userId);
    q.bind(2, batchId);
    std::vector<HistoryRecord> out;
    while (q.executeStep()) out.push_back(readRow(q));
    return out;
}

// The user id is part of the condition, so a record of another user looks the same as one that
// does not exist.
std::optional<HistoryRecord> historyById(SQLite::Database& db, const std::string& userId,
                                         const std::string& id) {
    SQLite::Statement q(db, std::string("SELECT ") + kColumns + " FROM journal_history WHERE user_id = ? AND id = ?");
    q.bind(1, userId);
    q.bind(2, id);
    if (!q.executeStep()) return std::nullopt;
    return readRow(q);
}

// The record is matched by its id alone, so the caller settles beforehand whose it is. An unknown
// id changes no row and raises no error, and a second call replaces the earlier undo id.
void markUndone(SQLite::Database& db, const std::string& recordId, const std::string& undoId) {
    SQLite::Statement q(db, "UPDATE journal_history SET undone_by = ? WHERE id = ?");
    q.bind(1, undoId);
    q.bind(2, recordId);
    q.exec();
}

// Unset optionals are written as null rather than left out, so a reader finds the same keys in
// each record.
json historyJson(const HistoryRecord& r) {
    json changes = json::array();
    for (const auto& c : r.changes)
        changes.push_back({{"path", c.path}, {"before", c.before}, {"after", c.after}});
    return {{"id", r.id},
            {"atMs", r.atMs},
            {"actor", r.actor},
            {"label", r.label},
            {"action", r.action},
            {"target", {{"kind", r.targetKind}, {"id", r.targetId}}},
            {"batchId", r.batchId ? json(*r.batchId) : json(nullptr)},
            {"summary", r.summary},
            {"changes", changes},
            {"undoable", r.undoable},
            {"undoneBy", r.undoneBy ? json(*r.undoneBy) : json(nullptr)}};
}

// Both arguments must be JSON objects. The union of their keys is walked in sorted order, and an
// absent key counts as null, so going from absent to null is no change.
std::vector<HistoryChange> diffPaths(const json& before, const json& after) {
    std::vector<HistoryChange> out;
    std::set<std::string> keys;
    for (const auto& [k, v] : before.items()) keys.insert(k);
    for (const auto& [k, v] : after.items()) keys.insert(k);
    for (const auto& k : keys) {
        const json b = before.value(k, json(nullptr));
        const json a = after.value(k, json(nullptr));
        if (b == a) continue;
        // These two are compared one level deeper, giving one change per inner key. From {"f1":1}
        // to {"f1":2,"f2":3} under "values" gives values.f1 from 1 to 2 and values.f2 from null to
        // 3.
        if (k == "values" || k == "links") {
            std::set<std::string> inner;
            // If one side is missing, an empty object stands in, so the inner keys of the other
            // side are reported against null.
            const json bo = b.is_object() ? b : json::object();
            const json ao = a.is_object() ? a : json::object();
            for (const auto& [ik, iv] : bo.items()) inner.insert(ik);
            for (const auto& [ik, iv] : ao.items()) inner.insert(ik);
            for (const auto& ik : inner) {
                // value() throws on anything but an object, hence the test before each call.
                const json ib = b.is_object() ? b.value(ik, json(nullptr)) : json(nullptr);
                const json ia = a.is_object() ? a.value(ik, json(nullptr)) : json(nullptr);
                if (ib != ia) out.push_back({k + "." + ik, ib, ia});
            }
        } else {
            // Other keys are recorded whole: a change to one tag stores the full list before and
            // after.
            out.push_back({k, b, a});
        }
    }
    return out;
}

}  // namespace tavro::journal

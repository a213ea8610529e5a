/*
 * Keeps routines, their reports and the log of counted runs in three SQLite tables, and opens no
 * transaction of its own. A routine travels as a RoutineRow whose settings and watch are stored as
 * JSON text, the rest as plain columns. A report is stored whole in doc, with a few of its fields
 * copied into columns so that SQL can filter and sort on them. Readers hand back doc and never
 * rebuild it from the columns, so a write that changes a copied field must change both places.
 */
#include "routines/routine_store.h"

#include <SQLiteCpp/Statement.h>

namespace tavro::routines {
namespace {

using nlohmann::json;
using SQLite::Database;
using SQLite::Statement;

// The order is a contract with row(), which reads by position: a column added or moved here must
// move there too. The trailing space lets callers append their WHERE or ORDER BY.
constexpr const char* kColumns =
    "SELECT id, owner, settings, enabled, created_ms, updated_ms, cursor_ms, pause_until_ms, "
    "last_fired_ms, watch FROM routines ";

// Keeps NULL apart from a stored 0, which getInt64 alone would not.
std::optional<std::int64_t> optionalInt(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}

// Needs a statement already stepped onto a result of kColumns. Text in settings or watch that is
// not valid JSON makes json::parse throw, so one broken row fails the whole list being read.
RoutineRow row(Statement& q) {
    RoutineRow r;
    r.id = q.getColumn(0).getString();
    r.owner = q.getColumn(1).getString();
    r.settings = storedSettings(json::parse(q.getColumn(2).getString()));
    r.enabled = q.getColumn(3).getInt() != 0;
    r.createdMs = q.getColumn(4).getInt64();
    r.updatedMs = q.getColumn(5).getInt64();
    r.cursorMs = q.getColumn(6).getInt64();
    r.pauseUntilMs = optionalInt(q.getColumn(7));
    r.lastFiredMs = optionalInt(q.getColumn(8));
    // SQL NULL and JSON null stand for each other: the writers bind NULL for a null watch, so the
    // value survives a round trip.
    r.watch = q.getColumn(9).isNull() ? json(nullptr) : json::parse(q.getColumn(9).getString());
    return r;
}

// The bind overload with only an index writes NULL.
void bindOptional(Statement& q, int i, const std::optional<std::int64_t>& v) {
    if (v)
        q.bind(i, *v);
    else
        q.bind(i);
}

std::vector<RoutineRow> rows(Statement& q) {
    std::vector<RoutineRow> out;
    while (q.executeStep()) out.push_back(row(q));
    return out;
}

}  // namespace

// Ordered by creation, with the id breaking ties so that routines created in the same millisecond
// keep a stable order.
std::vector<RoutineRow> routinesOf(Database& db, const std::string& owner) {
    Statement q(db, std::string(kColumns) + "WHERE owner = ? ORDER BY created_ms, id");
    q.bind(1, owner);
    return rows(q);
}

std::vector<RoutineRow> everyRoutine(Database& db) {
    Statement q(db, std::string(kColumns) + "ORDER BY created_ms, id");
    return rows(q);
}

// The owner is part of the lookup, so another owner's routine gives the same nullopt as an id that
// does not exist.
std::optional<RoutineRow> routineOf(Database& db, const std::string& owner, const std::string& id) {
    Statement q(db, std::string(kColumns) + "WHERE owner = ? AND id = ?");
    q.bind(1, owner);
    q.bind(2, id);
    if (!q.executeStep()) return std::nullopt;
    return row(q);
}

void insertRoutine(Database& db, const RoutineRow& r) {
    Statement q(db,
                "INSERT INTO routines (id, owner, settings, enabled, created_ms, updated_ms, "
                "cursor_ms, pause_until_ms, last_fired_ms, watch) VALUES (?,?,?,?,?,?,?,?,?,?)");
    q.bind(1, r.id);
    q.bind(2, r.owner);
    q.bind(3, settingsJson(r.settings).dump());
    q.bind(4, r.enabled ? 1 : 0);
    q.bind(5, r.createdMs);
    q.bind(6, r.updatedMs);
    q.bind(7, r.cursorMs);
    bindOptional(q, 8, r.pauseUntilMs);
    bindOptional(q, 9, r.lastFiredMs);
    if (r.watch.is_null())
        q.bind(10);
    else
        q.bind(10, r.watch.dump());
    q.exec();
}

// Rewrites what can change after creation; id and owner only select the row, and created_ms is
// left as inserted. If no row matches, nothing changes and the caller is not told.
void updateRoutine(Database& db, const RoutineRow& r) {
    Statement q(db,
                "UPDATE routines SET settings = ?, enabled = ?, updated_ms = ?, cursor_ms = ?, "
                "pause_until_ms = ?, last_fired_ms = ?, watch = ? WHERE id = ? AND owner = ?");
    q.bind(1, settingsJson(r.settings).dump());
    q.bind(2, r.enabled ? 1 : 0);
    q.bind(3, r.updatedMs);
    q.bind(4, r.cursorMs);
    bindOptional(q, 5, r.pauseUntilMs);
    bindOptional(q, 6, r.lastFiredMs);
    if (r.watch.is_null())
        q.bind(7);
    else
        q.bind(7, r.watch.dump());
    q.bind(8, r.id);
    q.bind(9, r.owner);
    q.exec();
}

// True when a row was really removed. Only the routines table is touched: the reports and counted
// runs stay.
bool deleteRoutine(Database& db, const std::string& owner, const std::string& id) {
    Statement q(db, "DELETE FROM routines WHERE owner = ? AND id = ?");
    q.bind(1, owner);
    q.bind(2, id);
    return q.exec() > 0;
}

int routineCount(Database& db, const std::string& owner) {
    Statement q(db, "SELECT COUNT(*) FROM routines WHERE owner = ?");
    q.bind(1, owner);
    q.executeStep();
    return q.getColumn(0).getInt();
}

// Reads the columns from the report itself; a missing id, routineId, createdMs or status throws
// before anything is written, while a missing read counts as unread. Without dueMs the column is
// NULL and dueReports() never returns the report.
void insertReport(Database& db, const std::string& owner, const json& report,
                  std::optional<std::int64_t> dueMs) {
    Statement q(db,
                "INSERT INTO routine_reports (id, owner, routine_id, created_ms, status, read, "
                "due_ms, doc) VALUES (?,?,?,?,?,?,?,?)");
    q.bind(1, report.at("id").get<std::string>());
    q.bind(2, owner);
    q.bind(3, report.at("routineId").get<std::string>());
    q.bind(4, report.at("createdMs").get<std::int64_t>());
    q.bind(5, report.at("status").get<std::string>());
    q.bind(6, report.value("read", false) ? 1 : 0);
    bindOptional(q, 7, dueMs);
    q.bind(8, report.dump());
    q.exec();
}

// Clearing due_ms takes the report out of dueReports(), whatever its new status. The row is found
// by id alone, so the caller must already know that the report belongs to the right owner.
void updateReport(Database& db, const json& report) {
    Statement q(db,
                "UPDATE routine_reports SET status = ?, read = ?, due_ms = NULL, doc = ? WHERE id = ?");
    q.bind(1, report.at("status").get<std::string>());
    q.bind(2, report.value("read", false) ? 1 : 0);
    q.bind(3, report.dump());
    q.bind(4, report.at("id").get<std::string>());
    q.exec();
}

std::optional<json> reportOf(Database& db, const std::string& owner, const std::string& id) {
    Statement q(db, "SELECT doc FROM routine_reports WHERE owner = ? AND id = ?");
    q.bind(1, owner);
    q.bind(2, id);
    if (!q.executeStep()) return std::nullopt;
    return json::parse(q.getColumn(0).getString());
}

std::vector<json> reportsOf(Database& db, const std::string& owner, std::int64_t sinceMs, int limit,
                            const std::optional<std::string>& routineId) {
    Statement q(db, std::string("SELECT doc FROM routine_reports WHERE owner = ? AND created_ms >= ?") +
                        (routineId ? " AND routine_id = ?" : "") +
                        " ORDER BY created_ms DESC, id DESC LIMIT ?");
    // The optional filter shifts the placeholders: the limit is number 4 with a routineId and
    // number 3 without, hence the running index.
    int i = 1;
    q.bind(i++, owner);
    q.bind(i++, sinceMs);
    if (routineId) q.bind(i++, *routineId);
    q.bind(i, limit);
    std::vector<json> out;
    while (q.executeStep()) out.push_back(json::parse(q.getColumn(0).getString()));
    return out;
}

// Changes the column and the copy inside doc together, since readers return doc. json('true')
// makes json_set store a JSON boolean; a plain 'true' would be stored as a string. Returns how
// many reports were unread.
int markAllRead(Database& db, const std::string& owner) {
    Statement q(db,
                "UPDATE routine_reports SET read = 1, doc = json_set(doc, '$.read', json('true')) "
                "WHERE owner = ? AND read = 0");
    q.bind(1, owner);
    return q.exec();
}

// A NULL due_ms fails the comparison, so running reports without a due time are left out. The
// longest overdue come first.
std::vector<std::pair<std::string, json>> dueReports(Database& db, std::int64_t nowMs) {
    Statement q(db,
                "SELECT owner, doc FROM routine_reports WHERE status = 'running' AND due_ms <= ? "
                "ORDER BY due_ms");
    q.bind(1, nowMs);
    std::vector<std::pair<std::string, json>> out;
    while (q.executeStep())
        out.emplace_back(q.getColumn(0).getString(), json::parse(q.getColumn(1).getString()));
    return out;
}

std::optional<json> lastReportOf(Database& db, const std::string& routineId) {
    Statement q(db,
                "SELECT doc FROM routine_reports WHERE routine_id = ? ORDER BY created_ms DESC, id "
                "DESC LIMIT 1");
    q.bind(1, routineId);
    if (!q.executeStep()) return std::nullopt;
    return json::parse(q.getColumn(0).getString());
}

// Each comparison yields 1 or 0, so SUM counts the missed reports: kinds of missed, other, missed
// give 2. Over no rows SUM is NULL, hence the check below, while TOTAL gives 0.0.
Stats statsOf(Database& db, const std::string& routineId, std::int64_t sinceMs) {
    Statement q(db,
                "SELECT COUNT(*), SUM(json_extract(doc, '$.kind') = 'missed'), "
                "TOTAL(json_extract(doc, '$.aiCostUsd')) FROM routine_reports "
                "WHERE routine_id = ? AND created_ms >= ?");
    q.bind(1, routineId);
    q.bind(2, sinceMs);
    q.executeStep();
    return {q.getColumn(0).getInt(), q.getColumn(1).isNull() ? 0 : q.getColumn(1).getInt(),
            q.getColumn(2).getDouble()};
}

void countRun(Database& db, const std::string& owner, std::int64_t atMs) {
    Statement q(db, "INSERT INTO routine_runs (owner, at_ms) VALUES (?, ?)");
    q.bind(1, owner);
    q.bind(2, atMs);
    q.exec();
}

// The bound is inclusive: a run at exactly sinceMs counts. COUNT gives one row even for an owner
// without runs, so the step needs no check.
int runsSince(Database& db, const std::string& owner, std::int64_t sinceMs) {
    Statement q(db, "SELECT COUNT(*) FROM routine_runs WHERE owner = ? AND at_ms >= ?");
    q.bind(1, owner);
    q.bind(2, sinceMs);
    q.executeStep();
    return q.getColumn(0).getInt();
}

// Table names cannot be bound as parameters, so they come from this fixed list; a new table that
// holds an owner's rows must be added here.
void eraseOwner(Database& db, const std::string& owner) {
    for (const char* table : {"routines", "routine_reports", "routine_runs"}) {
        Statement q(db, std::string("DELETE FROM ") + table + " WHERE owner = ?");
        q.bind(1, owner);
        q.exec();
    }
}

}  // namespace tavro::routines

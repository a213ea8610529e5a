/*
 * Keeps strategies and their numbered versions in SQLite, each operation running inside a
 * store.read or store.write callback. A strategy is live while deleted_at is null; trashing sets
 * that date, restoring clears it and purging deletes the row once the delay has passed. Saving
 * rewrites the latest version while it is a draft and adds a new number once it is locked. The
 * helpers on versions take a strategy id and do not look at its owner, so callers first go through
 * liveStrategy() or a query filtered by user.
 */
#include "rules/library/strategy_store.h"

#include <SQLiteCpp/Statement.h>

#include "rules/canonical.h"
#include "rules/library/strategy_ids.h"
#include "rules/lines.h"
#include "rules/strategy_type.h"
#include "rules/validate.h"
#include "store/optional_column.h"

namespace tavro::rules {
namespace {

using SQLite::Database;
using SQLite::Statement;

// The strategy if it is this user's and not in the trash.
std::optional<StrategyRecord> liveStrategy(Database& db, const std::string& userId,
                                           const std::string& id) {
    // An unknown id, another user's strategy and a trashed one all give the same empty answer, so
    // callers can't tell them apart.
    Statement q(db,
                "SELECT id, name, created_at, updated_at FROM strategies "
                "WHERE id = ? AND user_id = ? AND deleted_at IS NULL");
    q.bind(1, id);
    q.bind(2, userId);
    if (!q.executeStep()) return std::nullopt;
    return StrategyRecord{q.getColumn(0).getString(), q.getColumn(1).getString(),
                          q.getColumn(2).getInt64(), q.getColumn(3).getInt64()};
}

// versionRow() reads these columns by position, so the order here and the indexes there must
// change together.
constexpr const char* kVersionColumns =
    "version, status, fingerprint, strategy_type, change_note, updated_at, locked_at, rules, lines";

// Without withRules, the two JSON columns are not parsed and `rules` and `lines` keep their
// defaults, which spares the work when only a history is wanted. Text that is not valid JSON makes
// parse() throw.
VersionRecord versionRow(Statement& q, bool withRules) {
    VersionRecord v;
    v.version = q.getColumn(0).getInt();
    v.status = q.getColumn(1).getString();
    v.fingerprint = q.getColumn(2).getString();
    v.strategyType = store::optionalText(q.getColumn(3));
    v.changeNote = q.getColumn(4).getString();
    v.updatedAt = q.getColumn(5).getInt64();
    v.lockedAt = store::optionalInt64(q.getColumn(6));
    if (withRules) {
        v.rules = nlohmann::json::parse(q.getColumn(7).getString());
        v.lines = nlohmann::json::parse(q.getColumn(8).getString()).get<std::vector<std::string>>();
    }
    return v;
}

// Without a number, the highest version is taken, whatever its status.
std::optional<VersionRecord> version(Database& db, const std::string& strategyId,
                                     std::optional<int> number) {
    Statement q(db, std::string("SELECT ") + kVersionColumns +
                        " FROM strategy_versions WHERE strategy_id = ? " +
                        (number ? "AND version = ?" : "ORDER BY version DESC LIMIT 1"));
    q.bind(1, strategyId);
    // The second placeholder exists only when a number was given; binding it otherwise would be an
    // out-of-range index, which SQLiteCpp reports by throwing.
    if (number) q.bind(2, *number);
    if (!q.executeStep()) return std::nullopt;
    return versionRow(q, true);
}

int versionCount(Database& db, const std::string& strategyId) {
    Statement q(db, "SELECT COUNT(*) FROM strategy_versions WHERE strategy_id = ?");
    q.bind(1, strategyId);
    // COUNT(*) yields one row even when nothing matches, so the step's result needs no test.
    q.executeStep();
    return q.getColumn(0).getInt();
}

// Moves the strategy up in listStrategies(), which sorts on this date. Changes to a version must
// call it, since they write to another table.
void touch(Database& db, const std::string& strategyId, std::int64_t nowMs) {
    Statement u(db, "UPDATE strategies SET updated_at = ? WHERE id = ?");
    u.bind(1, nowMs);
    u.bind(2, strategyId);
    u.exec();
}

}  // namespace

// Inserts the strategy alone, with no version: until the first saveVersion(), its latest version
// is empty and its count is 0.
std::string createStrategy(store::Store& store, const std::string& userId, const std::string& name,
                           std::int64_t nowMs) {
    const std::string id = newStrategyId();
    store.write([&](Database& db) {
        Statement q(db,
                    "INSERT INTO strategies (id, user_id, name, created_at, updated_at) VALUES (?, "
                    "?, ?, ?, ?)");
        q.bind(1, id);
        q.bind(2, userId);
        q.bind(3, name);
        q.bind(4, nowMs);
        q.bind(5, nowMs);
        q.exec();
    });
    return id;
}

std::vector<SummaryRecord> listStrategies(store::Store& store, const std::string& userId) {
    return store.read([&](Database& db) {
        std::vector<SummaryRecord> out;
        // The id breaks ties between equal dates, so the order stays the same from one call to the
        // next.
        Statement q(db,
                    "SELECT id, name, created_at, updated_at FROM strategies "
                    "WHERE user_id = ? AND deleted_at IS NULL ORDER BY updated_at DESC, id");
        q.bind(1, userId);
        while (q.executeStep()) {
            SummaryRecord s;
            s.strategy = {q.getColumn(0).getString(), q.getColumn(1).getString(),
                          q.getColumn(2).getInt64(), q.getColumn(3).getInt64()};
            out.push_back(std::move(s));
        }
        // Two more queries run per strategy, and the latest version is loaded with its rules
        // parsed: 10 strategies cost 1 + 20 queries.
        for (auto& s : out) {
            s.latest = version(db, s.strategy.id, std::nullopt);
            s.versionCount = versionCount(db, s.strategy.id);
        }
        return out;
    });
}

std::optional<DetailRecord> readStrategy(store::Store& store, const std::string& userId,
                                         const std::string& strategyId, std::optional<int> number) {
    return store.read([&](Database& db) -> std::optional<DetailRecord> {
        auto strategy = liveStrategy(db, userId, strategyId);
        if (!strategy) return std::nullopt;
        // A number that matches no version leaves this field empty while the strategy and its
        // history are still returned; only a missing strategy makes the whole answer empty.
        DetailRecord d{*strategy, version(db, strategyId, number), {}};
        Statement q(db, std::string("SELECT ") + kVersionColumns +
                            " FROM strategy_versions WHERE strategy_id = ? ORDER BY version DESC");
        q.bind(1, strategyId);
        while (q.executeStep()) d.versions.push_back(versionRow(q, false));
        return d;
    });
}

std::optional<int> saveVersion(store::Store& store, const std::string& userId,
                               const std::string& strategyId, const nlohmann::json& rules,
                               const std::string& changeNote, bool lock, std::int64_t nowMs) {
    // Validation has to come first: lines() reads required keys unchecked and the strategy type is
    // dereferenced below. Invalid rules throw before the database is touched.
    if (auto issues = validate(rules); !issues.empty()) throw InvalidRules(std::move(issues));
    const std::string canonical = canonicalJson(rules);
    const std::string print = fingerprint(rules);
    const std::string text = nlohmann::json(lines(rules)).dump();
    const std::string type(toString(*strategyType(rules)));
    // The number is chosen in the same callback that writes it. With version 3 as the latest, a
    // draft is rewritten as 3, a locked one leads to an insert as 4; with no version at all, the
    // number is 1.
    return store.write([&](Database& db) -> std::optional<int> {
        if (!liveStrategy(db, userId, strategyId)) return std::nullopt;
        const auto latest = version(db, strategyId, std::nullopt);
        const bool rewrite = latest && latest->status == "draft";
        const int number = rewrite ? latest->version : (latest ? latest->version + 1 : 1);
        // Both statements list their ten placeholders in the same order, strategy_id and version
        // last, so the binds below serve either one. Reordering a column in one means reordering
        // it in the other.
        Statement q(
            db,
            rewrite
                ? "UPDATE strategy_versions SET status = ?, rules = ?, fingerprint = ?, lines = ?, "
                  "strategy_type = ?, change_note = ?, updated_at = ?, locked_at = ? "
                  "WHERE strategy_id = ? AND version = ?"
                : "INSERT INTO strategy_versions (status, rules, fingerprint, lines, "
                  "strategy_type, "
                  "change_note, updated_at, locked_at, strategy_id, version) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.bind(1, lock ? "locked" : "draft");
        q.bind(2, canonical);
        q.bind(3, print);
        q.bind(4, text);
        q.bind(5, type);
        q.bind(6, changeNote);
        q.bind(7, nowMs);
        // bind(8) with no value binds NULL, so locked_at is filled only on a locked version.
        if (lock)
            q.bind(8, nowMs);
        else
            q.bind(8);
        q.bind(9, strategyId);
        q.bind(10, number);
        q.exec();
        touch(db, strategyId, nowMs);
        return number;
    });
}

bool lockVersion(store::Store& store, const std::string& userId, const std::string& strategyId,
                 int number, std::int64_t nowMs) {
    return store.write([&](Database& db) {
        if (!liveStrategy(db, userId, strategyId)) return false;
        const auto v = version(db, strategyId, number);
        if (!v) return false;
        // Locking twice succeeds and keeps the first locked_at; neither the version nor the
        // strategy gets a new date.
        if (v->status == "locked") return true;
        Statement q(db,
                    "UPDATE strategy_versions SET status = 'locked', locked_at = ?, updated_at = ? "
                    "WHERE strategy_id = ? AND version = ?");
        q.bind(1, nowMs);
        q.bind(2, nowMs);
        q.bind(3, strategyId);
        q.bind(4, number);
        q.exec();
        touch(db, strategyId, nowMs);
        return true;
    });
}

// Only marks the row, leaving the versions in place for a restore. A strategy already in the trash
// is not live, so a second call answers nothing and can't push back its purge date.
std::optional<TrashRecord> trashStrategy(store::Store& store, const std::string& userId,
                                         const std::string& strategyId, std::int64_t nowMs) {
    return store.write([&](Database& db) -> std::optional<TrashRecord> {
        const auto strategy = liveStrategy(db, userId, strategyId);
        if (!strategy) return std::nullopt;
        Statement q(db, "UPDATE strategies SET deleted_at = ? WHERE id = ?");
        q.bind(1, nowMs);
        q.bind(2, strategyId);
        q.exec();
        return TrashRecord{strategy->id, strategy->name, nowMs, nowMs + kPurgeAfterMs,
                           versionCount(db, strategyId)};
    });
}

std::vector<TrashRecord> readTrash(store::Store& store, const std::string& userId) {
    return store.read([&](Database& db) {
        std::vector<TrashRecord> out;
        Statement q(db,
                    "SELECT s.id, s.name, s.deleted_at, "
                    "(SELECT COUNT(*) FROM strategy_versions v WHERE v.strategy_id = s.id) "
                    "FROM strategies s WHERE s.user_id = ? AND s.deleted_at IS NOT NULL "
                    "ORDER BY s.deleted_at DESC, s.id");
        q.bind(1, userId);
        while (q.executeStep()) {
            // The purge date is not stored but derived from the deletion date, with the same delay
            // purgeTrash() uses.
            const auto deletedAt = q.getColumn(2).getInt64();
            out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), deletedAt,
                           deletedAt + kPurgeAfterMs, q.getColumn(3).getInt()});
        }
        return out;
    });
}

bool restoreStrategy(store::Store& store, const std::string& userId, const std::string& strategyId,
                     std::int64_t nowMs) {
    return store.write([&](Database& db) {
        // The WHERE clause does the checks that liveStrategy() does elsewhere, which can't serve
        // here as it skips trashed rows. exec() returns the rows changed: 1 when restored, 0 when
        // the id is unknown, belongs to another user or is not in the trash.
        Statement q(db,
                    "UPDATE strategies SET deleted_at = NULL, updated_at = ? "
                    "WHERE id = ? AND user_id = ? AND deleted_at IS NOT NULL");
        q.bind(1, nowMs);
        q.bind(2, strategyId);
        q.bind(3, userId);
        return q.exec() == 1;
    });
}

int eraseUserStrategies(store::Store& store, const std::string& userId) {
    return store.write([&](Database& db) {
        // Takes live and trashed strategies alike; the result counts strategies, not versions.
        Statement q(db, "DELETE FROM strategies WHERE user_id = ?");
        q.bind(1, userId);
        return q.exec();
    });
}

int purgeTrash(store::Store& store, std::int64_t nowMs) {
    return store.write([&](Database& db) {
        Statement q(db, "DELETE FROM strategies WHERE deleted_at IS NOT NULL AND deleted_at <= ?");
        // Covers all users. The bound is inclusive: when nowMs equals deletedAt + kPurgeAfterMs,
        // the subtraction gives deletedAt and the row goes, at the very moment its TrashRecord
        // announced.
        q.bind(1, nowMs - kPurgeAfterMs);
        return q.exec();
    });
}

}  // namespace tavro::rules

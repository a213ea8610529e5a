/*
 * Keeps strategies, their numbered versions and the trash in SQLite. Each public function does its
 * database work in one store.read or store.write call, and the helpers taking a Connection run
 * inside it, so a check and the change that depends on it stay together. Access goes by user id
 * and by `deleted_at`: a strategy that is unknown, in the trash or another user's gives the same
 * empty answer. A version is a draft, which the next save rewrites, or locked, which the table's
 * triggers keep unchanged. Erasing a strategy's row takes its versions and files along.
 */
#include "strategies/library/strategy_store.h"

#include <algorithm>

#include "ids/prefixed_ids.h"
#include "rules/canonical.h"
#include "rules/lines.h"
#include "rules/strategy_type.h"
#include "rules/validate.h"
#include "store/optional_column.h"

namespace tavro::rules {
namespace {

using store::Connection;

// The strategy if it is this user's and not in the trash.
std::optional<StrategyRecord> liveStrategy(Connection& c, const std::string& userId,
                                           const std::string& id) {
    // All three conditions sit in the query, so callers cannot tell an unknown id from a trashed
    // one or from another user's.
    auto q = c.prepare(
        "SELECT id, name, created_at, updated_at FROM strategies "
        "WHERE id = ? AND user_id = ? AND deleted_at IS NULL");
    q->bind(1, id);
    q->bind(2, userId);
    if (!q->executeStep()) return std::nullopt;
    return StrategyRecord{q->getColumn(0).getString(), q->getColumn(1).getString(),
                          q->getColumn(2).getInt64(), q->getColumn(3).getInt64()};
}

// Versions are read with these columns, in this order (see versionRow).
constexpr const char* kVersionSql =
    "SELECT version, status, fingerprint, strategy_type, change_note, updated_at, locked_at, "
    "rules, lines FROM strategy_versions WHERE strategy_id = ? AND version = ?";
constexpr const char* kLatestVersionSql =
    "SELECT version, status, fingerprint, strategy_type, change_note, updated_at, locked_at, "
    "rules, lines FROM strategy_versions WHERE strategy_id = ? ORDER BY version DESC LIMIT 1";
// The column list must stay the same as in the two queries above, since versionRow reads by
// position.
constexpr const char* kVersionsSql =
    "SELECT version, status, fingerprint, strategy_type, change_note, updated_at, locked_at, "
    "rules, lines FROM strategy_versions WHERE strategy_id = ? ORDER BY version DESC";

// From column `first` on, in the order of kVersionSql.
VersionRecord versionRow(SQLite::Statement& q, bool withRules, int first = 0) {
    // `first` lets a wider query embed these columns: listStrategies passes 4, so the version is
    // read from column 4 and the lock time from column 10.
    VersionRecord v;
    v.version = q.getColumn(first).getInt();
    v.status = q.getColumn(first + 1).getString();
    v.fingerprint = q.getColumn(first + 2).getString();
    v.strategyType = store::optionalText(q.getColumn(first + 3));
    v.changeNote = q.getColumn(first + 4).getString();
    v.updatedAt = q.getColumn(first + 5).getInt64();
    v.lockedAt = store::optionalInt64(q.getColumn(first + 6));
    // Must be false for kListSql, where the two columns after the lock time hold the market and
    // timeframe, not the rules and lines. It also spares parsing JSON for rows that only list
    // versions.
    if (withRules) {
        v.rules = nlohmann::json::parse(q.getColumn(first + 7).getString());
        v.lines = nlohmann::json::parse(q.getColumn(first + 8).getString())
                      .get<std::vector<std::string>>();
    }
    return v;
}

std::optional<VersionRecord> version(Connection& c, const std::string& strategyId,
                                     std::optional<int> number) {
    // Without a number the latest version is read, and that query has a single parameter, hence
    // the conditional second bind.
    auto q = c.prepare(number ? kVersionSql : kLatestVersionSql);
    q->bind(1, strategyId);
    if (number) q->bind(2, *number);
    if (!q->executeStep()) return std::nullopt;
    return versionRow(*q, true);
}

int versionCount(Connection& c, const std::string& strategyId) {
    auto q = c.prepare("SELECT COUNT(*) FROM strategy_versions WHERE strategy_id = ?");
    q->bind(1, strategyId);
    // COUNT(*) without grouping gives one row even when nothing matches, so the result of the step
    // needs no test.
    q->executeStep();
    return q->getColumn(0).getInt();
}

// Moves the strategy to the top of the list, which is sorted by this time. Called inside the write
// that changed a version, so both are kept or neither.
void touch(Connection& c, const std::string& strategyId, std::int64_t nowMs) {
    auto u = c.prepare("UPDATE strategies SET updated_at = ? WHERE id = ?");
    u->bind(1, nowMs);
    u->bind(2, strategyId);
    u->exec();
}

// Every live strategy of a user with its latest version (no rules), the market and timeframe of
// its rules, its number of versions and the finished backtests of its latest version.
constexpr const char* kListSql =
    "SELECT s.id, s.name, s.created_at, s.updated_at, "
    "v.version, v.status, v.fingerprint, v.strategy_type, v.change_note, v.updated_at, "
    "v.locked_at, "
    "CASE json_type(v.rules, '$.market') WHEN 'text' THEN json_extract(v.rules, '$.market') "
    "ELSE '' END, "
    "CASE json_type(v.rules, '$.timeframe') WHEN 'text' THEN json_extract(v.rules, '$.timeframe') "
    "ELSE '' END, "
    "(SELECT COUNT(*) FROM strategy_versions n WHERE n.strategy_id = s.id), "
    "(SELECT COUNT(*) FROM backtest_runs r "
    " WHERE r.strategy_id = s.id AND r.version = v.version AND r.status = 'done'), "
    "(SELECT MAX(r.created_at) FROM backtest_runs r "
    " WHERE r.strategy_id = s.id AND r.version = v.version AND r.status = 'done') "
    "FROM strategies s LEFT JOIN strategy_versions v ON v.strategy_id = s.id AND v.version = "
    " (SELECT MAX(m.version) FROM strategy_versions m WHERE m.strategy_id = s.id) "
    "WHERE s.user_id = ? AND s.deleted_at IS NULL";

}  // namespace

// Inserts the strategy alone, with equal creation and update times. Until the first saveVersion it
// is listed without a latest version.
std::string createStrategy(store::Store& store, const std::string& userId, const std::string& name,
                           std::int64_t nowMs) {
    const std::string id = ids::newStrategyId();
    store.write([&](Connection& c) {
        auto q = c.prepare(
            "INSERT INTO strategies (id, user_id, name, created_at, updated_at) VALUES (?, ?, ?, "
            "?, ?)");
        q->bind(1, id);
        q->bind(2, userId);
        q->bind(3, name);
        q->bind(4, nowMs);
        q->bind(5, nowMs);
        q->exec();
    });
    return id;
}

std::vector<SummaryRecord> listStrategies(store::Store& store, const std::string& userId) {
    return store.read([&](Connection& c) {
        std::vector<SummaryRecord> out;
        auto q = c.prepare(kListSql);
        q->bind(1, userId);
        while (q->executeStep()) {
            SummaryRecord s;
            s.strategy = {q->getColumn(0).getString(), q->getColumn(1).getString(),
                          q->getColumn(2).getInt64(), q->getColumn(3).getInt64()};
            // The LEFT JOIN leaves the version's columns NULL for a strategy that has none. The
            // version column is NOT NULL in its table, so a NULL here can mean nothing else, and
            // `latest` stays empty.
            if (!q->getColumn(4).isNull()) {
                s.latest = versionRow(*q, false, 4);
                // The query answers '' when the rules hold no text under this key, so reading a
                // string is enough.
                s.market = q->getColumn(11).getString();
                s.timeframe = q->getColumn(12).getString();
            }
            s.versionCount = q->getColumn(13).getInt();
            // Counts finished runs of the latest version only: saving version 3 after a locked
            // version 2 brings the count back to 0 until version 3 has a finished run. Without a
            // version the comparison with NULL matches nothing, which gives 0 and no last run.
            s.runCount = q->getColumn(14).getInt();
            s.lastRunAt = store::optionalInt64(q->getColumn(15));
            out.push_back(std::move(s));
        }
        // Sorted here rather than by SQLite, whose sorter takes a large buffer on every call:
        // the latest changed first, then by id (unique, so the order is total).
        std::sort(out.begin(), out.end(), [](const SummaryRecord& a, const SummaryRecord& b) {
            if (a.strategy.updatedAt != b.strategy.updatedAt)
                return a.strategy.updatedAt > b.strategy.updatedAt;
            return a.strategy.id < b.strategy.id;
        });
        return out;
    });
}

std::optional<DetailRecord> readStrategy(store::Store& store, const std::string& userId,
                                         const std::string& strategyId, std::optional<int> number) {
    return store.read([&](Connection& c) -> std::optional<DetailRecord> {
        auto strategy = liveStrategy(c, userId, strategyId);
        if (!strategy) return std::nullopt;
        // A number that does not exist leaves `shown` empty but still answers the strategy and its
        // version list, so the caller can tell a missing version from a missing strategy.
        DetailRecord d{*strategy, version(c, strategyId, number), {}};
        auto q = c.prepare(kVersionsSql);
        q->bind(1, strategyId);
        while (q->executeStep()) d.versions.push_back(versionRow(*q, false));
        return d;
    });
}

std::optional<int> saveVersion(store::Store& store, const std::string& userId,
                               const std::string& strategyId, const nlohmann::json& rules,
                               const std::string& changeNote, bool lock, std::int64_t nowMs) {
    // Validation and the derived values come before the write: invalid rules throw with nothing
    // stored, and the transaction does not last through this work.
    if (auto issues = validate(rules); !issues.empty()) throw InvalidRules(std::move(issues));
    const std::string canonical = canonicalJson(rules);
    const std::string print = fingerprint(rules);
    const std::string text = nlohmann::json(lines(rules)).dump();
    // The optional is read without a test, so whatever validate accepts must have a type.
    const std::string type(toString(*strategyType(rules)));
    return store.write([&](Connection& c) -> std::optional<int> {
        if (!liveStrategy(c, userId, strategyId)) return std::nullopt;
        // Read inside the write, so the number is chosen from the state being changed. With no
        // version the save creates 1; with a draft 2 it rewrites 2; with a locked 2 it adds 3. A
        // draft is therefore always the highest version.
        const auto latest = version(c, strategyId, std::nullopt);
        const bool rewrite = latest && latest->status == "draft";
        const int number = rewrite ? latest->version : (latest ? latest->version + 1 : 1);
        // Both statements take their values in the same order, with the strategy and version as
        // parameters 9 and 10, so one series of binds serves either. Changing one statement's
        // order means changing the other's too.
        auto q = c.prepare(
            rewrite
                ? "UPDATE strategy_versions SET status = ?, rules = ?, fingerprint = ?, lines = ?, "
                  "strategy_type = ?, change_note = ?, updated_at = ?, locked_at = ? "
                  "WHERE strategy_id = ? AND version = ?"
                : "INSERT INTO strategy_versions (status, rules, fingerprint, lines, "
                  "strategy_type, "
                  "change_note, updated_at, locked_at, strategy_id, version) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q->bind(1, lock ? "locked" : "draft");
        q->bind(2, canonical);
        q->bind(3, print);
        q->bind(4, text);
        q->bind(5, type);
        q->bind(6, changeNote);
        q->bind(7, nowMs);
        // bind with an index alone binds NULL: a draft has no lock time.
        if (lock)
            q->bind(8, nowMs);
        else
            q->bind(8);
        q->bind(9, strategyId);
        q->bind(10, number);
        q->exec();
        touch(c, strategyId, nowMs);
        return number;
    });
}

bool lockVersion(store::Store& store, const std::string& userId, const std::string& strategyId,
                 int number, std::int64_t nowMs) {
    return store.write([&](Connection& c) {
        if (!liveStrategy(c, userId, strategyId)) return false;
        const auto v = version(c, strategyId, number);
        if (!v) return false;
        // Locking twice succeeds and keeps the first lock time. Going on to the UPDATE would fail,
        // because the trigger aborts any update of a locked version.
        if (v->status == "locked") return true;
        auto q = c.prepare(
            "UPDATE strategy_versions SET status = 'locked', locked_at = ?, updated_at = ? "
            "WHERE strategy_id = ? AND version = ?");
        q->bind(1, nowMs);
        q->bind(2, nowMs);
        q->bind(3, strategyId);
        q->bind(4, number);
        q->exec();
        touch(c, strategyId, nowMs);
        return true;
    });
}

std::optional<TrashRecord> trashStrategy(store::Store& store, const std::string& userId,
                                         const std::string& strategyId, std::int64_t nowMs) {
    return store.write([&](Connection& c) -> std::optional<TrashRecord> {
        // Only a live strategy can be trashed, so a repeated request cannot push back the date of
        // its erasure.
        const auto strategy = liveStrategy(c, userId, strategyId);
        if (!strategy) return std::nullopt;
        auto q = c.prepare("UPDATE strategies SET deleted_at = ? WHERE id = ?");
        q->bind(1, nowMs);
        q->bind(2, strategyId);
        q->exec();
        return TrashRecord{strategy->id, strategy->name, nowMs, nowMs + kPurgeAfterMs,
                           versionCount(c, strategyId)};
    });
}

std::vector<TrashRecord> readTrash(store::Store& store, const std::string& userId) {
    return store.read([&](Connection& c) {
        std::vector<TrashRecord> out;
        auto q = c.prepare(
            "SELECT s.id, s.name, s.deleted_at, "
            "(SELECT COUNT(*) FROM strategy_versions v WHERE v.strategy_id = s.id) "
            "FROM strategies s WHERE s.user_id = ? AND s.deleted_at IS NOT NULL "
            "ORDER BY s.deleted_at DESC, s.id");
        q->bind(1, userId);
        while (q->executeStep()) {
            // The erasure date is computed from the deletion time, not stored, so a change of
            // kPurgeAfterMs also applies to strategies already in the trash.
            const auto deletedAt = q->getColumn(2).getInt64();
            out.push_back({q->getColumn(0).getString(), q->getColumn(1).getString(), deletedAt,
                           deletedAt + kPurgeAfterMs, q->getColumn(3).getInt()});
        }
        return out;
    });
}

bool restoreStrategy(store::Store& store, const std::string& userId, const std::string& strategyId,
                     std::int64_t nowMs) {
    return store.write([&](Connection& c) {
        // The conditions are in the UPDATE itself, so no separate read is needed. The id is the
        // primary key, so 1 changed row means restored, and 0 means unknown, another user's or not
        // in the trash. The new update time puts the strategy at the top of the list.
        auto q = c.prepare(
            "UPDATE strategies SET deleted_at = NULL, updated_at = ? "
            "WHERE id = ? AND user_id = ? AND deleted_at IS NOT NULL");
        q->bind(1, nowMs);
        q->bind(2, strategyId);
        q->bind(3, userId);
        return q->exec() == 1;
    });
}

int eraseUserStrategies(store::Store& store, const std::string& userId) {
    return store.write([&](Connection& c) {
        // Versions and files follow by ON DELETE CASCADE, which SQLite applies only with foreign
        // keys enabled on the connection. The trigger that keeps locked versions lets them go
        // here, since their strategy's row no longer exists when the cascade reaches them. The
        // count answered is of strategies, without the cascaded rows.
        auto q = c.prepare("DELETE FROM strategies WHERE user_id = ?");
        q->bind(1, userId);
        return q->exec();
    });
}

// Works across all users and erases for good, with versions and files by the same cascade.
int purgeTrash(store::Store& store, std::int64_t nowMs) {
    return store.write([&](Connection& c) {
        auto q =
            c.prepare("DELETE FROM strategies WHERE deleted_at IS NOT NULL AND deleted_at <= ?");
        // The same limit as the erasure date shown in the trash: a strategy deleted at D is due at
        // D + kPurgeAfterMs, and at exactly that moment the bound equals D, so `<=` already takes
        // it.
        q->bind(1, nowMs - kPurgeAfterMs);
        return q->exec();
    });
}

}  // namespace tavro::rules

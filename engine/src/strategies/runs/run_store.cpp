/*
 * Keeps the runs in `backtest_runs` and moves them from `running` to their end. `createRun`
 * inserts a run, `takeUp` gives its job to a taker, `saveProgress` updates it, and `finishRun` or
 * `failRun` settles it, while `releaseRun` hands it back unsettled. These updates all ask for
 * `status = 'running'`, so a call that comes after the run was settled or deleted changes nothing.
 * `readRun` and `deleteRun` join the strategy to check its owner and that it is not in the trash.
 */
#include "strategies/runs/run_store.h"

#include <SQLiteCpp/Statement.h>

#include <stdexcept>

#include "ids/prefixed_ids.h"
#include "store/optional_column.h"
#include "strategies/runs/run_digest.h"

namespace tavro::rules::runs {
namespace {

using nlohmann::json;
using SQLite::Database;
using SQLite::Statement;

// `row` reads these by position, so a column added or moved here shifts its indexes, and the two
// that `readRun` uses for the columns it appends (14 and 15).
constexpr const char* kColumns =
    "r.id, r.strategy_id, r.version, r.created_at, r.finished_at, r.status, r.error, r.years, "
    "r.capital, "
    "r.verification_pct, r.phase, r.share, r.kept, r.reports";

RunRecord row(Statement& q) {
    RunRecord r;
    r.id = q.getColumn(0).getString();
    r.strategyId = q.getColumn(1).getString();
    r.version = q.getColumn(2).getInt();
    r.createdAt = q.getColumn(3).getInt64();
    r.finishedAt = store::optionalInt64(q.getColumn(4));
    r.status = q.getColumn(5).getString();
    r.error = q.getColumn(6).getString();
    r.request = {q.getColumn(7).getDouble(), q.getColumn(8).getDouble(),
                 q.getColumn(9).getDouble()};
    r.phase = store::optionalText(q.getColumn(10));
    if (!q.getColumn(11).isNull()) r.share = q.getColumn(11).getDouble();
    r.kept = q.getColumn(12).getInt64();
    r.reports = q.getColumn(13).isNull() ? json(nullptr) : json::parse(q.getColumn(13).getString());
    return r;
}

// Whether the run is this user's, through a strategy not in the trash.
constexpr const char* kOwned =
    " FROM backtest_runs r JOIN strategies s ON s.id = r.strategy_id "
    "WHERE r.id = ? AND r.strategy_id = ? AND s.user_id = ? AND s.deleted_at IS NULL";

}  // namespace

// The record returned is built here rather than read back, so it must agree with the row inserted;
// `kept`, `error` and `attempts` take the table's defaults there.
RunRecord createRun(store::Store& store, const std::string& strategyId, int version,
                    const RunRequest& request, std::int64_t nowMs) {
    RunRecord r;
    r.id = ids::newRunId();
    r.strategyId = strategyId;
    r.version = version;
    r.createdAt = nowMs;
    r.status = "running";
    r.request = request;
    r.reports = nullptr;
    r.result = nullptr;
    store.write([&](Database& db) {
        Statement q(db,
                    "INSERT INTO backtest_runs (id, strategy_id, version, created_at, status, "
                    "years, capital, "
                    "verification_pct) VALUES (?, ?, ?, ?, 'running', ?, ?, ?)");
        q.bind(1, r.id);
        q.bind(2, strategyId);
        q.bind(3, version);
        q.bind(4, nowMs);
        q.bind(5, request.years);
        q.bind(6, request.capital);
        q.bind(7, request.verificationPct);
        q.exec();
    });
    return r;
}

// Gives nothing when the run is unknown, belongs to another strategy or user, or has its strategy
// in the trash; the caller cannot tell these apart.
std::optional<RunRecord> readRun(store::Store& store, const std::string& userId,
                                 const std::string& strategyId, const std::string& runId) {
    return store.read([&](Database& db) -> std::optional<RunRecord> {
        // The LEFT JOIN keeps a run readable when its version's row is missing; `description` is
        // then not filled.
        Statement q(
            db,
            std::string("SELECT ") + kColumns + ", r.result, v.lines" +
                " FROM backtest_runs r JOIN strategies s ON s.id = r.strategy_id "
                "LEFT JOIN strategy_versions v ON v.strategy_id = r.strategy_id AND v.version = "
                "r.version "
                "WHERE r.id = ? AND r.strategy_id = ? AND s.user_id = ? AND s.deleted_at IS NULL");
        q.bind(1, runId);
        q.bind(2, strategyId);
        q.bind(3, userId);
        if (!q.executeStep()) return std::nullopt;
        auto r = row(q);
        r.result =
            q.getColumn(14).isNull() ? json(nullptr) : json::parse(q.getColumn(14).getString());
        if (!q.getColumn(15).isNull())
            r.description =
                json::parse(q.getColumn(15).getString()).get<std::vector<std::string>>();
        return r;
    });
}

std::vector<RunRecord> listRuns(store::Store& store, const std::string& strategyId) {
    return store.read([&](Database& db) {
        // The rowid orders runs created in the same millisecond. The whole `result` is not
        // selected, as the summaries do not use it.
        Statement q(db, std::string("SELECT ") + kColumns +
                            " FROM backtest_runs r WHERE r.strategy_id = ? ORDER BY r.created_at "
                            "DESC, r.rowid DESC");
        q.bind(1, strategyId);
        std::vector<RunRecord> out;
        while (q.executeStep()) out.push_back(row(q));
        return out;
    });
}

// A running run is refused, since a worker may still be carrying it out. The caller gets one
// answer for that and another for a run this user cannot see.
Deletion deleteRun(store::Store& store, const std::string& userId, const std::string& strategyId,
                   const std::string& runId) {
    return store.write([&](Database& db) {
        Statement q(db, std::string("SELECT r.status") + kOwned);
        q.bind(1, runId);
        q.bind(2, strategyId);
        q.bind(3, userId);
        if (!q.executeStep()) return Deletion::unknown;
        if (q.getColumn(0).getString() == "running") return Deletion::running;
        Statement del(db, "DELETE FROM backtest_runs WHERE id = ?");
        del.bind(1, runId);
        del.exec();
        return Deletion::deleted;
    });
}

// Oldest first, so that queueing them in this order takes them up in the order of their launch.
std::vector<std::string> runningRunIds(store::Store& store) {
    return store.read([](Database& db) {
        Statement q(
            db, "SELECT id FROM backtest_runs WHERE status = 'running' ORDER BY created_at, rowid");
        std::vector<std::string> out;
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

// Marks the run as held by `taker` and returns its job, both in one write. Nothing comes back when
// the run is unknown, settled or already held under the same mark, so an id queued twice is
// carried out once per mark.
std::optional<RunJob> takeUp(store::Store& store, const std::string& runId,
                             const std::string& taker) {
    return store.write([&](Database& db) -> std::optional<RunJob> {
        // `IS NOT` also matches a null `taken_by`, where `<>` would give null and leave a new run
        // untaken. The progress of an earlier attempt is cleared.
        Statement up(
            db,
            "UPDATE backtest_runs SET attempts = attempts + 1, taken_by = ?, phase = NULL, "
            "share = NULL, kept = 0 WHERE id = ? AND status = 'running' AND taken_by IS "
            "NOT ?");
        up.bind(1, taker);
        up.bind(2, runId);
        up.bind(3, taker);
        if (up.exec() == 0) return std::nullopt;
        Statement q(
            db,
            "SELECT r.strategy_id, r.version, r.years, r.capital, r.verification_pct, r.attempts, "
            "v.rules, "
            "COALESCE(v.strategy_type, '') FROM backtest_runs r "
            "JOIN strategy_versions v ON v.strategy_id = r.strategy_id AND v.version = r.version "
            "WHERE r.id = ?");
        q.bind(1, runId);
        // Rolled back: the worker ends it as failed rather than leaving it running.
        if (!q.executeStep()) throw std::runtime_error("the run's version is missing");
        RunJob job;
        job.id = runId;
        job.strategyId = q.getColumn(0).getString();
        job.version = q.getColumn(1).getInt();
        job.request = {q.getColumn(2).getDouble(), q.getColumn(3).getDouble(),
                       q.getColumn(4).getDouble()};
        // Read after the update, so it includes this attempt: 1 the first time.
        job.attempts = q.getColumn(5).getInt();
        job.rules = json::parse(q.getColumn(6).getString());
        job.strategyType = q.getColumn(7).getString();
        return job;
    });
}

// Takes back the attempt `takeUp` counted; `MAX` keeps the count from going below 0. `taken_by`
// stays, so the same taker cannot take the run up again, but one with another mark can.
void releaseRun(store::Store& store, const std::string& runId) {
    store.write([&](Database& db) {
        Statement q(
            db,
            "UPDATE backtest_runs SET attempts = MAX(attempts - 1, 0), phase = NULL, share = NULL, "
            "kept = 0 WHERE id = ? AND status = 'running'");
        q.bind(1, runId);
        q.exec();
    });
}

void saveProgress(store::Store& store, const std::string& runId, const std::string& phase,
                  std::optional<double> share, std::int64_t kept) {
    store.write([&](Database& db) {
        Statement q(db,
                    "UPDATE backtest_runs SET phase = ?, share = ?, kept = ? WHERE id = ? AND "
                    "status = 'running'");
        q.bind(1, phase);
        if (share)
            q.bind(2, *share);
        else
            q.bind(2);
        q.bind(3, kept);
        q.bind(4, runId);
        q.exec();
    });
}

// Status, reports, result and digest are set by one statement, so a run that becomes `done` has
// them all. `reports` repeats a part of `result` so that a list need not read the whole.
void finishRun(store::Store& store, const std::string& runId, const json& reports,
               const json& result, std::int64_t nowMs) {
    store.write([&](Database& db) {
        // Without the status condition, a second ending would meet the table's trigger, which
        // aborts; with it, no row matches.
        Statement q(db,
                    "UPDATE backtest_runs SET status = 'done', finished_at = ?, reports = ?, "
                    "result = ?, engine_version = ?, result_digest = ?, phase = NULL, "
                    "share = NULL WHERE id = ? AND status = 'running'");
        q.bind(1, nowMs);
        q.bind(2, reports.dump());
        q.bind(3, result.dump());
        q.bind(4, kEngineVersion);
        // Computed on the JSON stored as `result`, in which the figures are already rounded.
        q.bind(5, resultDigest(result));
        q.bind(6, runId);
        q.exec();
    });
}

// Leaves `reports` and `result` as they are, null for a run still running, so `error` is what
// tells of it. A run already done keeps its result.
void failRun(store::Store& store, const std::string& runId, const std::string& error,
             std::int64_t nowMs) {
    store.write([&](Database& db) {
        Statement q(db,
                    "UPDATE backtest_runs SET status = 'failed', finished_at = ?, error = ?, phase "
                    "= NULL, share = NULL "
                    "WHERE id = ? AND status = 'running'");
        q.bind(1, nowMs);
        q.bind(2, error);
        q.bind(3, runId);
        q.exec();
    });
}

}  // namespace tavro::rules::runs

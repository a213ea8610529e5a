/*
 * Gathers in a single store read the run, the rules of the version it used and what it was
 * computed with. An unknown run, or one whose version has no row, gives nullopt.
 */
#include "strategies/replay/replay_store.h"

#include <SQLiteCpp/Statement.h>

#include "store/optional_column.h"

namespace tavro::rules::replay {

std::optional<ReplaySource> readReplaySource(store::Store& store, const std::string& userId,
                                             const std::string& strategyId,
                                             const std::string& runId) {
    return store.read([&](SQLite::Database& db) -> std::optional<ReplaySource> {
        // This call is what ties the run to its user and strategy: the query below filters by run
        // id alone, so it must come after.
        auto run = runs::readRun(store, userId, strategyId, runId);
        if (!run) return std::nullopt;
        // A null strategy type is read as an empty string, which the journal takes as unknown.
        SQLite::Statement q(
            db,
            "SELECT v.rules, COALESCE(v.strategy_type, ''), r.engine_version, "
            "r.result_digest FROM backtest_runs r JOIN strategy_versions v ON "
            "v.strategy_id = r.strategy_id AND v.version = r.version WHERE r.id = ?");
        q.bind(1, runId);
        if (!q.executeStep()) return std::nullopt;
        ReplaySource out;
        out.run = std::move(*run);
        out.rules = nlohmann::json::parse(q.getColumn(0).getString());
        out.strategyType = q.getColumn(1).getString();
        out.engineVersion = store::optionalText(q.getColumn(2));
        out.digest = store::optionalText(q.getColumn(3));
        return out;
    });
}

}  // namespace tavro::rules::replay

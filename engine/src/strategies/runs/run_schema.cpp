#include "strategies/runs/run_schema.h"

namespace tavro::rules::runs {

// A run is `running` from its launch until it is `done` or `failed`, and never runs again after:
// the database refuses the change. `attempts` counts the engine starts that took it up, so that a
// run that keeps stopping the engine is not taken up forever. `reports` holds the three reports a
// list shows; `result` the whole result.
const std::string_view runSchemaSql = R"sql(
CREATE TABLE backtest_runs (
  id TEXT PRIMARY KEY,
  strategy_id TEXT NOT NULL REFERENCES strategies(id) ON DELETE CASCADE,
  version INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  finished_at INTEGER,
  status TEXT NOT NULL CHECK (status IN ('running', 'done', 'failed')),
  error TEXT NOT NULL DEFAULT '',
  years REAL NOT NULL,
  capital REAL NOT NULL,
  verification_pct REAL NOT NULL,
  phase TEXT,
  share REAL,
  kept INTEGER NOT NULL DEFAULT 0,
  attempts INTEGER NOT NULL DEFAULT 0,
  reports TEXT,
  result TEXT
);
CREATE INDEX backtest_runs_strategy ON backtest_runs(strategy_id, created_at);
CREATE INDEX backtest_runs_running ON backtest_runs(status) WHERE status = 'running';
CREATE TRIGGER backtest_runs_settled BEFORE UPDATE OF status ON backtest_runs
  WHEN OLD.status <> 'running'
  BEGIN SELECT RAISE(ABORT, 'a finished run never changes its status'); END;
)sql";

// `taken_by` is the mark of the engine start carrying the run out: one start takes a run up once,
// however many times it was queued (by its launch and by the start's recovery).
const std::string_view runTakenSql = R"sql(
ALTER TABLE backtest_runs ADD COLUMN taken_by TEXT;
)sql";

// The engine version and the digest of the result a finished run was computed with, so that its
// replay can tell whether it still finds the same backtest (null for runs finished before).
const std::string_view runDigestSql = R"sql(
ALTER TABLE backtest_runs ADD COLUMN engine_version TEXT;
ALTER TABLE backtest_runs ADD COLUMN result_digest TEXT;
)sql";

}  // namespace tavro::rules::runs

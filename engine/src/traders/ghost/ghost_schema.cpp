#include "traders/ghost/ghost_schema.h"

namespace tavro::traders::ghost {

// A ghost run waits `queued` until the one worker takes it, is `running` until it is `done` or
// `failed`, and never changes state after: the database refuses it. `attempts` counts the engine
// starts that took it up, so that a run that keeps stopping the engine is given up. `chart`
// holds the trades of each market for the chart, beside the result the interface reads.
const std::string_view ghostSchemaSql = R"sql(
CREATE TABLE ghost_runs (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  address TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  finished_at INTEGER,
  state TEXT NOT NULL CHECK (state IN ('queued', 'running', 'done', 'failed')),
  phase TEXT,
  step TEXT,
  step_done INTEGER,
  step_total INTEGER,
  error TEXT,
  settings TEXT NOT NULL,
  trader_return REAL,
  copy_return REAL,
  impossible TEXT NOT NULL DEFAULT '[]',
  result TEXT,
  chart TEXT,
  review TEXT,
  attempts INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX ghost_runs_user ON ghost_runs(user_id, address, created_at);
CREATE INDEX ghost_runs_waiting ON ghost_runs(created_at) WHERE state IN ('queued', 'running');
CREATE TRIGGER ghost_runs_settled BEFORE UPDATE OF state ON ghost_runs
  WHEN OLD.state IN ('done', 'failed')
  BEGIN SELECT RAISE(ABORT, 'a finished ghost run never changes its state'); END;
)sql";

}  // namespace tavro::traders::ghost

#include "routines/routine_schema.h"

namespace tavro::routines {

// `cursor_ms` is the scheduler's mark: every run due up to it has been handled (run, skipped or
// missed), so a restart finds exactly the runs that fell while the engine was down. A report is
// one JSON document beside the columns its lists filter on; `due_ms` is when a running report's
// builder finishes it. `routine_runs` counts what the daily limit counts, trials included, which
// leave no report behind.
const std::string_view routineSchemaSql = R"sql(
CREATE TABLE routines (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  settings TEXT NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 1,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  cursor_ms INTEGER NOT NULL,
  pause_until_ms INTEGER,
  last_fired_ms INTEGER,
  watch TEXT
);
CREATE INDEX routines_owner ON routines(owner, created_ms);
CREATE TABLE routine_reports (
  id TEXT PRIMARY KEY,
  owner TEXT NOT NULL,
  routine_id TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('running', 'done', 'failed')),
  read INTEGER NOT NULL DEFAULT 0,
  due_ms INTEGER,
  doc TEXT NOT NULL
);
CREATE INDEX routine_reports_owner ON routine_reports(owner, created_ms);
CREATE INDEX routine_reports_routine ON routine_reports(routine_id, created_ms);
CREATE INDEX routine_reports_due ON routine_reports(due_ms) WHERE status = 'running';
CREATE TABLE routine_runs (
  owner TEXT NOT NULL,
  at_ms INTEGER NOT NULL
);
CREATE INDEX routine_runs_owner ON routine_runs(owner, at_ms);
)sql";

}  // namespace tavro::routines

/*
 * Holds the SQL that creates the four tables of the daily analysis.
 */
#include "daily/daily_schema.h"

namespace tavro::daily {

// The slot is the primary key of both summary tables, which the service's upserts rely on: one job
// and one summary per slot, with later attempts updating the same job row.
const std::string_view dailySchemaSql = R"sql(
CREATE TABLE daily_watchlists (
  user_id TEXT PRIMARY KEY,
  coins TEXT NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE TABLE daily_summary_jobs (
  slot TEXT PRIMARY KEY,
  status TEXT NOT NULL CHECK (status IN ('writing', 'ready', 'retry', 'failed')),
  user_id TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  attempts INTEGER NOT NULL CHECK (attempts >= 1),
  retry_ms INTEGER,
  error TEXT
);
CREATE TABLE daily_summaries (
  slot TEXT PRIMARY KEY,
  written_ms INTEGER NOT NULL,
  body TEXT NOT NULL
);
CREATE TABLE daily_source_faults (
  source TEXT PRIMARY KEY,
  error TEXT NOT NULL,
  since_ms INTEGER NOT NULL,
  never_read INTEGER NOT NULL CHECK (never_read IN (0, 1))
);
)sql";

}  // namespace tavro::daily

#include "traders/longrun/longrun_schema.h"

namespace tavro::traders::longrun {

// Shared by every user: one read per trader and source (the latest, from a screen or an ask), the
// reads asked for and not yet made, one screen per source, and the day each platform's full list
// was last read.
const std::string_view longRunSchemaSql = R"sql(
CREATE TABLE trader_longrun_reads (
  source TEXT NOT NULL,
  id TEXT NOT NULL,
  read_at INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('ok', 'failed')),
  error TEXT,
  measures TEXT,
  display_name TEXT,
  account_value REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (source, id)
);
CREATE TABLE trader_longrun_asks (
  source TEXT NOT NULL,
  id TEXT NOT NULL,
  asked_at INTEGER NOT NULL,
  PRIMARY KEY (source, id)
);
CREATE TABLE trader_longrun_screens (
  source TEXT PRIMARY KEY,
  started_at INTEGER NOT NULL,
  capture_day TEXT,
  total INTEGER NOT NULL DEFAULT 0,
  completed_at INTEGER,
  error TEXT
);
CREATE TABLE trader_longrun_lists (
  source TEXT PRIMARY KEY,
  day TEXT NOT NULL,
  listed_at INTEGER NOT NULL
);
)sql";

}  // namespace tavro::traders::longrun

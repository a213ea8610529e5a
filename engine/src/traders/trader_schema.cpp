#include "traders/trader_schema.h"

namespace tavro::traders {

// Captures, runs and analyses are the service's own, shared by every user; follows, names and
// fiches belong to a user. An analysis keeps its figures as the JSON the service sends, and the
// order summary its copy measures are read from.
const std::string_view traderSchemaSql = R"sql(
CREATE TABLE trader_captures (
  source TEXT NOT NULL,
  day TEXT NOT NULL,
  captured_at INTEGER NOT NULL,
  rows INTEGER NOT NULL,
  PRIMARY KEY (source, day)
);
CREATE TABLE trader_runs (
  source TEXT NOT NULL,
  period INTEGER NOT NULL CHECK (period IN (7, 30, 90)),
  started_at INTEGER NOT NULL,
  capture_day TEXT NOT NULL,
  pool_size INTEGER NOT NULL,
  queued_at INTEGER,
  completed_at INTEGER,
  PRIMARY KEY (source, period)
);
CREATE TABLE trader_analyses (
  source TEXT NOT NULL,
  address TEXT NOT NULL,
  period INTEGER NOT NULL,
  analyzed_at INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('ok', 'failed')),
  error TEXT,
  indicators TEXT,
  alerts TEXT NOT NULL DEFAULT '[]',
  copy_summary TEXT,
  fills_complete INTEGER NOT NULL DEFAULT 1,
  fills_from INTEGER,
  PRIMARY KEY (source, address, period)
);
CREATE TABLE trader_past_reads (
  source TEXT NOT NULL,
  address TEXT NOT NULL,
  read_at INTEGER NOT NULL,
  PRIMARY KEY (source, address)
);
CREATE TABLE trader_follows (
  user_id TEXT NOT NULL,
  source TEXT NOT NULL,
  address TEXT NOT NULL,
  followed_at INTEGER NOT NULL,
  baseline TEXT NOT NULL,
  latest TEXT,
  PRIMARY KEY (user_id, source, address)
);
CREATE TABLE trader_follow_alerts (
  user_id TEXT NOT NULL,
  source TEXT NOT NULL,
  address TEXT NOT NULL,
  day TEXT NOT NULL,
  kind TEXT NOT NULL,
  text TEXT NOT NULL,
  FOREIGN KEY (user_id, source, address) REFERENCES trader_follows(user_id, source, address)
    ON DELETE CASCADE
);
CREATE INDEX trader_follow_alerts_follow ON trader_follow_alerts(user_id, source, address);
CREATE TABLE trader_names (
  user_id TEXT NOT NULL,
  source TEXT NOT NULL,
  id TEXT NOT NULL,
  name TEXT NOT NULL,
  PRIMARY KEY (user_id, source, id)
);
CREATE TABLE trader_fiches (
  user_id TEXT NOT NULL,
  source TEXT NOT NULL,
  address TEXT NOT NULL,
  period INTEGER NOT NULL,
  day TEXT NOT NULL,
  data TEXT NOT NULL,
  vigilance TEXT NOT NULL,
  reliability TEXT NOT NULL,
  model TEXT NOT NULL,
  generated_at INTEGER NOT NULL,
  cost_usd REAL NOT NULL,
  PRIMARY KEY (user_id, source, address, period)
);
)sql";

}  // namespace tavro::traders

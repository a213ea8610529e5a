#include "execution/execution_schema.h"

namespace tavro::execution {

// Amounts are exact decimal texts; the simulator's accounts are keyed by user and account
// ("" the simulator's own, "run:<id>" a live run's).
const std::string_view executionSchemaSql = R"sql(
CREATE TABLE execution_settings (
  user_id TEXT PRIMARY KEY,
  limits TEXT,
  kill_active INTEGER NOT NULL DEFAULT 0,
  kill_since_ms INTEGER,
  kill_reason TEXT,
  sim_connected INTEGER NOT NULL DEFAULT 0,
  lose_next INTEGER NOT NULL DEFAULT 0,
  refuse_next INTEGER NOT NULL DEFAULT 0,
  change_tools INTEGER NOT NULL DEFAULT 0,
  pending TEXT NOT NULL DEFAULT '[]',
  reserved_label TEXT,
  order_seq INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE execution_accounts (
  user_id TEXT NOT NULL,
  account_key TEXT NOT NULL,
  cash TEXT NOT NULL,
  day_start_equity TEXT,
  day_start_day INTEGER NOT NULL DEFAULT -1,
  PRIMARY KEY (user_id, account_key)
);
CREATE TABLE execution_positions (
  user_id TEXT NOT NULL,
  account_key TEXT NOT NULL,
  market TEXT NOT NULL,
  side TEXT NOT NULL,
  quantity TEXT NOT NULL,
  entry_price TEXT NOT NULL,
  leverage INTEGER NOT NULL,
  stop_loss TEXT,
  take_profit TEXT,
  PRIMARY KEY (user_id, account_key, market)
);
CREATE TABLE execution_orders (
  user_id TEXT NOT NULL,
  account_key TEXT NOT NULL,
  order_id TEXT NOT NULL,
  market TEXT NOT NULL,
  side TEXT NOT NULL,
  quantity TEXT NOT NULL,
  price TEXT NOT NULL,
  leverage INTEGER NOT NULL,
  stop_loss TEXT,
  take_profit TEXT,
  placed_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, account_key, order_id)
);
CREATE TABLE execution_fills (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL,
  account_key TEXT NOT NULL,
  order_id TEXT NOT NULL,
  market TEXT NOT NULL,
  side TEXT NOT NULL,
  quantity TEXT NOT NULL,
  price TEXT NOT NULL,
  realized_pnl TEXT NOT NULL,
  kind TEXT NOT NULL,
  at_ms INTEGER NOT NULL
);
CREATE INDEX execution_fills_user ON execution_fills (user_id, account_key, at_ms);
CREATE TABLE execution_journal (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  event TEXT NOT NULL,
  connector TEXT,
  message TEXT NOT NULL,
  details TEXT NOT NULL DEFAULT '{}'
);
CREATE INDEX execution_journal_user ON execution_journal (user_id, event, at_ms);
CREATE TABLE demo_keys (
  user_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  nonce BLOB NOT NULL,
  sealed BLOB NOT NULL,
  saved_at_ms INTEGER NOT NULL,
  PRIMARY KEY (user_id, platform)
);
CREATE TABLE demo_connections (
  user_id TEXT NOT NULL,
  platform TEXT NOT NULL,
  connected_at_ms INTEGER,
  fingerprint TEXT,
  why TEXT,
  PRIMARY KEY (user_id, platform)
);
)sql";

}  // namespace tavro::execution

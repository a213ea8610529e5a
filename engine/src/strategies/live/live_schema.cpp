#include "strategies/live/live_schema.h"

namespace tavro::live {

// `state` is the run's whole working state (position, armed entries, trades, curve, counts,
// latencies) as one JSON object, written in the same transaction as the events of a step, so a
// restart finds the run exactly as its last step left it.
const std::string_view liveSchemaSql = R"sql(
CREATE TABLE live_runs (
    id            TEXT PRIMARY KEY,
    user_id       TEXT NOT NULL,
    strategy_id   TEXT NOT NULL,
    version       INTEGER NOT NULL,
    fingerprint   TEXT NOT NULL,
    rules         TEXT NOT NULL,
    capital       TEXT NOT NULL,
    account       TEXT NOT NULL,
    status        TEXT NOT NULL CHECK (status IN ('running', 'stopped')),
    created_ms    INTEGER NOT NULL,
    started_ms    INTEGER,
    stopped_ms    INTEGER,
    stop_kind     TEXT,
    stop_message  TEXT,
    stop_asked    INTEGER NOT NULL DEFAULT 0,
    state         TEXT NOT NULL,
    next_seq      INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX live_runs_user ON live_runs (user_id, status, created_ms);
CREATE TABLE live_events (
    run_id  TEXT NOT NULL REFERENCES live_runs (id) ON DELETE CASCADE,
    seq     INTEGER NOT NULL,
    body    TEXT NOT NULL,
    PRIMARY KEY (run_id, seq)
) WITHOUT ROWID;
)sql";

}  // namespace tavro::live

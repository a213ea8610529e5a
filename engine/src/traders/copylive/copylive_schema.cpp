#include "traders/copylive/copylive_schema.h"

namespace tavro::traders::copylive {

// `state` is the copy's whole working state (known positions, set-aside markets, pending markets,
// counts, curve) as one JSON object, written with the step's events in one transaction.
const std::string_view copyLiveSchemaSql = R"sql(
CREATE TABLE copy_live_copies (
    id            TEXT PRIMARY KEY,
    user_id       TEXT NOT NULL,
    address       TEXT NOT NULL,
    status        TEXT NOT NULL CHECK (status IN ('running', 'stopped')),
    created_ms    INTEGER NOT NULL,
    started_ms    INTEGER NOT NULL,
    stopped_ms    INTEGER,
    stop_kind     TEXT,
    stop_message  TEXT,
    settings      TEXT NOT NULL,
    state         TEXT NOT NULL,
    next_seq      INTEGER NOT NULL DEFAULT 1
);
CREATE INDEX copy_live_copies_user ON copy_live_copies (user_id, status, created_ms);
CREATE TABLE copy_live_events (
    copy_id  TEXT NOT NULL REFERENCES copy_live_copies (id) ON DELETE CASCADE,
    seq      INTEGER NOT NULL,
    body     TEXT NOT NULL,
    PRIMARY KEY (copy_id, seq)
) WITHOUT ROWID;
)sql";

}  // namespace tavro::traders::copylive

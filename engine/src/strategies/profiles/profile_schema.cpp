/*
 * Holds the SQL that creates the tables for profiles, their versions, trials, backtests, AI usage
 * and single decisions. Deleting a profile cascades to the tables that refer to it, and through
 * its backtests to their decisions. On SQLite the cascades work only when foreign keys are enabled
 * on the connection.
 */
#include "strategies/profiles/profile_schema.h"

namespace tavro::profiles {

// The statements have no IF NOT EXISTS, so they can run only once per database, and a table must
// come after those it refers to. Trials and backtests keep the version as a plain number, tied to
// the profile but not to a row of profile_versions. A decision is unique by backtest, pass, market
// and instant: 3 passes over 2 markets leave up to 6 rows for one instant. Its `decision` may be
// null, while `error` defaults to an empty text.
const std::string_view profileSchemaSql = R"SQL(
CREATE TABLE profiles (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL,
    created_at INTEGER NOT NULL
);
CREATE INDEX profiles_by_user ON profiles(user_id);

CREATE TABLE profile_versions (
    profile_id TEXT NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    version INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('draft', 'locked')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    locked_at INTEGER,
    based_on INTEGER,
    change_note TEXT NOT NULL,
    fingerprint TEXT,
    content TEXT NOT NULL,
    PRIMARY KEY (profile_id, version)
);

CREATE TABLE profile_trials (
    id TEXT PRIMARY KEY,
    profile_id TEXT NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    version INTEGER NOT NULL,
    fingerprint TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    revealed INTEGER NOT NULL DEFAULT 0,
    state TEXT NOT NULL
);
CREATE INDEX profile_trials_by_version ON profile_trials(profile_id, version, created_at);

CREATE TABLE profile_backtests (
    id TEXT PRIMARY KEY,
    profile_id TEXT NOT NULL REFERENCES profiles(id) ON DELETE CASCADE,
    user_id TEXT NOT NULL,
    version INTEGER NOT NULL,
    fingerprint TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    start_ms INTEGER NOT NULL,
    end_ms INTEGER NOT NULL,
    days INTEGER NOT NULL,
    passes INTEGER NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('running', 'done', 'incomplete')),
    triggers INTEGER NOT NULL,
    content TEXT NOT NULL,
    expected INTEGER NOT NULL,
    finished_at INTEGER,
    last_error TEXT NOT NULL DEFAULT '',
    boot TEXT NOT NULL DEFAULT '',
    reports TEXT
);
CREATE INDEX profile_backtests_by_version ON profile_backtests(profile_id, version, created_at);

CREATE TABLE profile_ai_usage (
    profile_id TEXT PRIMARY KEY REFERENCES profiles(id) ON DELETE CASCADE,
    calls INTEGER NOT NULL,
    failures INTEGER NOT NULL,
    input_tokens INTEGER NOT NULL,
    output_tokens INTEGER NOT NULL,
    duration_ms INTEGER NOT NULL
);

CREATE TABLE profile_decisions (
    backtest_id TEXT NOT NULL REFERENCES profile_backtests(id) ON DELETE CASCADE,
    pass INTEGER NOT NULL,
    market TEXT NOT NULL,
    at INTEGER NOT NULL,
    decision TEXT,
    model TEXT NOT NULL,
    duration_ms INTEGER NOT NULL,
    error TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (backtest_id, pass, market, at)
);
)SQL";

}  // namespace tavro::profiles

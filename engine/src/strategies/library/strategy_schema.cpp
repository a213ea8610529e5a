#include "strategies/library/strategy_schema.h"

namespace tavro::rules {

// Times are milliseconds since the epoch. A strategy in the trash has `deleted_at`; it is erased
// with its versions and files once the trash delay has run out. A locked version is frozen by the
// database itself: no update or delete touches it except through its strategy's erasure.
const std::string_view strategySchemaSql = R"sql(
CREATE TABLE strategies (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  deleted_at INTEGER
);
CREATE INDEX strategies_user ON strategies(user_id, deleted_at, updated_at);
CREATE INDEX strategies_deleted ON strategies(deleted_at) WHERE deleted_at IS NOT NULL;

CREATE TABLE strategy_versions (
  strategy_id TEXT NOT NULL REFERENCES strategies(id) ON DELETE CASCADE,
  version INTEGER NOT NULL CHECK (version >= 1),
  status TEXT NOT NULL CHECK (status IN ('draft', 'locked')),
  rules TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  lines TEXT NOT NULL,
  strategy_type TEXT CHECK (strategy_type IN ('systematic', 'hybrid', 'discretionary')),
  change_note TEXT NOT NULL DEFAULT '',
  updated_at INTEGER NOT NULL,
  locked_at INTEGER,
  PRIMARY KEY (strategy_id, version)
);
CREATE TRIGGER strategy_versions_frozen BEFORE UPDATE ON strategy_versions
  WHEN OLD.status = 'locked'
  BEGIN SELECT RAISE(ABORT, 'a locked version never changes'); END;
CREATE TRIGGER strategy_versions_kept BEFORE DELETE ON strategy_versions
  WHEN OLD.status = 'locked'
   AND EXISTS (SELECT 1 FROM strategies WHERE id = OLD.strategy_id)
  BEGIN SELECT RAISE(ABORT, 'a locked version is kept with its strategy'); END;

CREATE TABLE strategy_files (
  id TEXT PRIMARY KEY,
  strategy_id TEXT NOT NULL REFERENCES strategies(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  media_type TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('pdf', 'image', 'text')),
  size INTEGER NOT NULL,
  pages INTEGER,
  added_at INTEGER NOT NULL,
  sent INTEGER NOT NULL DEFAULT 0,
  warning TEXT,
  bytes BLOB NOT NULL
);
CREATE INDEX strategy_files_strategy ON strategy_files(strategy_id, added_at);
)sql";

}  // namespace tavro::rules

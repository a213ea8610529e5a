/*
 * Supplies the SQL that creates the import's file and value tables and the trigger guarding undo.
 * Its statements have no IF NOT EXISTS, so a second run on the same database fails.
 */
#include "journal/import/import_schema.h"

namespace tavro::journal::import {

// The journal_entries table must exist before this runs, as the trigger attaches to it. The
// trigger finds the import through importId in the entry's links, so entries without one are
// ignored, and imports already undone are left alone.
const char* const importSchemaSql = R"sql(
CREATE TABLE journal_import_files (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  source TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  bytes BLOB NOT NULL,
  document TEXT,
  document_table TEXT,
  template_id TEXT,
  sheet INTEGER NOT NULL DEFAULT 0,
  header_row INTEGER,
  plan TEXT,
  plan_revision INTEGER NOT NULL DEFAULT 0,
  import_id TEXT
);
CREATE INDEX journal_import_files_user ON journal_import_files(user_id, created_ms);

CREATE TABLE journal_import_values (
  import_id TEXT NOT NULL,
  value_id TEXT NOT NULL,
  PRIMARY KEY (import_id, value_id)
) WITHOUT ROWID;

-- An import undoes in one click only while none of its entries has changed (edited, saved,
-- trashed): the first such change freezes it.
CREATE TRIGGER journal_import_freeze AFTER UPDATE OF status, modified_after_import ON journal_entries
WHEN json_extract(NEW.links, '$.importId') IS NOT NULL
  AND (NEW.modified_after_import = 1 OR NEW.status <> OLD.status)
BEGIN
  UPDATE journal_imports SET undoable = 0 WHERE id = json_extract(NEW.links, '$.importId') AND undone = 0;
END;
)sql";

}  // namespace tavro::journal::import

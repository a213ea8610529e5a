/*
 * Holds the SQL that creates the journal's tables, in two scripts of plain CREATE statements with
 * no IF NOT EXISTS, so running one twice on the same database fails. An entry's rows in the value,
 * search and tag tables go with it by ON DELETE CASCADE, as do a template's versions and a
 * category's values; SQLite does this only while foreign keys are enforced on the connection. An
 * entry points to its template without a cascade, so enforcement refuses to delete a template that
 * still has entries. Ids such as merged_into, strategy_id and the history's target_id have no
 * foreign key, so the code must keep them right.
 */
#include "journal/journal_schema.h"

namespace tavro::journal {

// Times are milliseconds since the epoch. An entry keeps its values as JSON (what it was written
// with) and, beside it, one row per queried value in `journal_entry_values` (numbers in `num`,
// texts and ids in `txt`, one row per element of a list) so filters and field sorts run in SQL.
// The figures computed by code live on the entry row, rewritten with every change of its values.
const std::string_view journalSchemaSql = R"sql(
CREATE TABLE journal_templates (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  archived INTEGER NOT NULL DEFAULT 0,
  latest_version INTEGER NOT NULL DEFAULT 0,
  starter TEXT,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE INDEX journal_templates_user ON journal_templates(user_id, created_ms);

CREATE TABLE journal_template_versions (
  template_id TEXT NOT NULL REFERENCES journal_templates(id) ON DELETE CASCADE,
  version INTEGER NOT NULL CHECK (version >= 1),
  name TEXT NOT NULL,
  fields TEXT NOT NULL,
  card_fields TEXT NOT NULL,
  is_trade INTEGER NOT NULL,
  created_ms INTEGER NOT NULL,
  change_note TEXT,
  PRIMARY KEY (template_id, version)
);

CREATE TABLE journal_categories (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  archived INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE INDEX journal_categories_user ON journal_categories(user_id, created_ms);

CREATE TABLE journal_category_values (
  id TEXT PRIMARY KEY,
  category_id TEXT NOT NULL REFERENCES journal_categories(id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  label TEXT NOT NULL,
  color TEXT NOT NULL,
  archived INTEGER NOT NULL DEFAULT 0,
  merged_into TEXT
);
CREATE INDEX journal_category_values_category ON journal_category_values(category_id, position);

CREATE TABLE journal_entries (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  template_id TEXT NOT NULL REFERENCES journal_templates(id),
  template_version INTEGER NOT NULL,
  event_ms INTEGER NOT NULL,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL,
  status TEXT NOT NULL CHECK (status IN ('draft', 'saved', 'deleted')),
  status_before_trash TEXT,
  deleted_ms INTEGER,
  source TEXT NOT NULL,
  entry_values TEXT NOT NULL,
  tags TEXT NOT NULL,
  attachments TEXT NOT NULL,
  links TEXT NOT NULL,
  title TEXT NOT NULL,
  is_trade INTEGER NOT NULL,
  r REAL,
  r_net REAL,
  result_pct REAL,
  duration_ms INTEGER,
  strategy_id TEXT,
  strategy_version INTEGER,
  modified_after_import INTEGER NOT NULL DEFAULT 0
);
-- Covers the summary's pass in event order, so it never reads the rows' values.
CREATE INDEX journal_entries_event ON journal_entries(user_id, event_ms, id, status, is_trade, r, r_net, template_id, source);
CREATE INDEX journal_entries_trash ON journal_entries(deleted_ms) WHERE deleted_ms IS NOT NULL;
CREATE INDEX journal_entries_strategy ON journal_entries(user_id, strategy_id) WHERE strategy_id IS NOT NULL;

CREATE TABLE journal_entry_values (
  entry_id TEXT NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
  field_id TEXT NOT NULL,
  category_id TEXT,
  num REAL,
  txt TEXT
);
CREATE INDEX journal_entry_values_field ON journal_entry_values(field_id, entry_id);
CREATE INDEX journal_entry_values_entry ON journal_entry_values(entry_id, field_id);
CREATE INDEX journal_entry_values_category ON journal_entry_values(category_id, txt) WHERE category_id IS NOT NULL;

-- The folded text a search reads, apart from the wide entry rows so a search scans only this.
CREATE TABLE journal_entry_search (
  entry_id TEXT PRIMARY KEY REFERENCES journal_entries(id) ON DELETE CASCADE,
  text TEXT NOT NULL
) WITHOUT ROWID;

CREATE TABLE journal_entry_tags (
  entry_id TEXT NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
  tag TEXT NOT NULL,
  PRIMARY KEY (entry_id, tag)
) WITHOUT ROWID;
CREATE INDEX journal_entry_tags_tag ON journal_entry_tags(tag, entry_id);

CREATE TABLE journal_views (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  view TEXT NOT NULL,
  filters TEXT NOT NULL,
  columns TEXT,
  sort TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  updated_ms INTEGER NOT NULL
);
CREATE INDEX journal_views_user ON journal_views(user_id, created_ms);

CREATE TABLE journal_settings (
  user_id TEXT PRIMARY KEY,
  auto_entries TEXT NOT NULL
);

CREATE TABLE journal_attachments (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  name TEXT NOT NULL,
  media_type TEXT NOT NULL,
  width INTEGER NOT NULL,
  height INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  description TEXT,
  created_ms INTEGER NOT NULL,
  data BLOB NOT NULL
);
CREATE INDEX journal_attachments_user ON journal_attachments(user_id, created_ms);

CREATE TABLE journal_imports (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('file', 'exchange')),
  created_ms INTEGER NOT NULL,
  label TEXT NOT NULL,
  entries INTEGER NOT NULL,
  undoable INTEGER NOT NULL,
  undone INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX journal_imports_user ON journal_imports(user_id, created_ms);

CREATE TABLE journal_history (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  at_ms INTEGER NOT NULL,
  actor TEXT NOT NULL,
  label TEXT NOT NULL,
  action TEXT NOT NULL,
  target_kind TEXT NOT NULL,
  target_id TEXT NOT NULL,
  batch_id TEXT,
  summary TEXT NOT NULL,
  changes TEXT NOT NULL,
  undoable INTEGER NOT NULL,
  undone_by TEXT
);
CREATE UNIQUE INDEX journal_history_seq ON journal_history(user_id, seq);
CREATE INDEX journal_history_target ON journal_history(user_id, target_kind, target_id, seq);
CREATE INDEX journal_history_batch ON journal_history(user_id, batch_id) WHERE batch_id IS NOT NULL;
)sql";

// The primary key on user and proposal holds at most one entry per proposal: a second insert of
// the same pair breaks the constraint instead of adding a row. entry_id has no foreign key, so a
// purge of the entry leaves this row in place and the proposal still counts as having given its
// entry. For the same reason nothing cascades here when a user is erased, and eraseUser deletes
// these rows itself; that function therefore needs this script to have run as well as the main
// one. WITHOUT ROWID keeps the row inside the primary key's own tree, so a lookup by user and
// proposal reads one tree.
const std::string_view journalProposalsSql = R"sql(
CREATE TABLE journal_proposal_entries (
  user_id TEXT NOT NULL,
  proposal_id TEXT NOT NULL,
  entry_id TEXT NOT NULL,
  PRIMARY KEY (user_id, proposal_id)
) WITHOUT ROWID;
)sql";

}  // namespace tavro::journal

#include "journal/agent/journal_agent_schema.h"

namespace tavro::journal::agent {

// One row per conversation of a user: `journal`, or `entry-` and an entry's id for its review.
// `knowledge` keeps what the agent holds between turns (the pending questions, what a quick
// entry read so far, the last scope it read).
const std::string_view journalAgentSchemaSql = R"sql(
CREATE TABLE journal_agent_conversations (
  user_id TEXT NOT NULL,
  conversation TEXT NOT NULL,
  revision INTEGER NOT NULL DEFAULT 0,
  last_event_id INTEGER NOT NULL DEFAULT 0,
  knowledge TEXT NOT NULL DEFAULT '{}',
  turn_status TEXT NOT NULL DEFAULT 'idle' CHECK (turn_status IN ('idle', 'running', 'failed', 'stopped')),
  turn_phase TEXT NOT NULL DEFAULT '',
  turn_started_at INTEGER,
  turn_error TEXT,
  turn_input TEXT,
  calls INTEGER NOT NULL DEFAULT 0,
  input_tokens INTEGER NOT NULL DEFAULT 0,
  output_tokens INTEGER NOT NULL DEFAULT 0,
  cost_micro_usd INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, conversation)
);
CREATE INDEX journal_agent_running ON journal_agent_conversations(turn_status) WHERE turn_status = 'running';

CREATE TABLE journal_agent_events (
  user_id TEXT NOT NULL,
  conversation TEXT NOT NULL,
  id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('trader', 'agent', 'thinking', 'activity', 'questions', 'answers', 'proposal', 'notice', 'error', 'cost')),
  body TEXT NOT NULL,
  PRIMARY KEY (user_id, conversation, id)
);

CREATE TABLE journal_agent_proposals (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  conversation TEXT NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('structure', 'prefill', 'batch', 'view', 'rule_draft')),
  status TEXT NOT NULL CHECK (status IN ('pending', 'applied', 'dismissed', 'stale')),
  created_ms INTEGER NOT NULL,
  summary TEXT NOT NULL,
  payload TEXT NOT NULL,
  preview TEXT NOT NULL,
  result TEXT,
  applied_ms INTEGER,
  dismissed_ms INTEGER
);
CREATE INDEX journal_agent_proposals_of ON journal_agent_proposals(user_id, conversation, created_ms);
)sql";

}  // namespace tavro::journal::agent

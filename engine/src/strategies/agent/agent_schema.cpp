#include "strategies/agent/agent_schema.h"

namespace tavro::agent {

// `revision` rises with every change a reader of the conversation could see, files included: a
// file added or deleted changes no event, so the triggers below count it. A row may be created by
// those triggers before the first message; its defaults are an empty conversation.
const std::string_view agentSchemaSql = R"sql(
CREATE TABLE agent_conversations (
  strategy_id TEXT PRIMARY KEY REFERENCES strategies(id) ON DELETE CASCADE,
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
  cost_micro_usd INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX agent_conversations_running ON agent_conversations(turn_status) WHERE turn_status = 'running';

CREATE TABLE agent_events (
  strategy_id TEXT NOT NULL REFERENCES strategies(id) ON DELETE CASCADE,
  id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  kind TEXT NOT NULL CHECK (kind IN ('trader', 'agent', 'thinking', 'activity', 'questions', 'answers', 'notice', 'error', 'cost')),
  body TEXT NOT NULL,
  PRIMARY KEY (strategy_id, id)
);

CREATE TRIGGER agent_file_added AFTER INSERT ON strategy_files
  BEGIN
    INSERT OR IGNORE INTO agent_conversations (strategy_id) VALUES (NEW.strategy_id);
    UPDATE agent_conversations SET revision = revision + 1 WHERE strategy_id = NEW.strategy_id;
  END;
CREATE TRIGGER agent_file_changed AFTER UPDATE ON strategy_files
  BEGIN UPDATE agent_conversations SET revision = revision + 1 WHERE strategy_id = NEW.strategy_id; END;
CREATE TRIGGER agent_file_deleted AFTER DELETE ON strategy_files
  BEGIN UPDATE agent_conversations SET revision = revision + 1 WHERE strategy_id = OLD.strategy_id; END;
INSERT INTO agent_conversations (strategy_id) SELECT DISTINCT strategy_id FROM strategy_files;
)sql";

}  // namespace tavro::agent

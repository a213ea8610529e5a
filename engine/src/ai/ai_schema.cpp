/*
 * Holds the SQL that creates the call log and the SQL that extends it. The second text alters the
 * table the first one makes, so it has to run after it.
 */
#include "ai/ai_schema.h"

namespace tavro::ai {

// One row per call. Cost in micro-dollars so sums stay exact.
const std::string_view aiSchemaSql = R"sql(
CREATE TABLE ai_calls (
  id INTEGER PRIMARY KEY,
  user_id TEXT NOT NULL,
  service TEXT NOT NULL,
  task TEXT NOT NULL,
  model TEXT NOT NULL,
  input_tokens INTEGER NOT NULL CHECK (input_tokens >= 0),
  output_tokens INTEGER NOT NULL CHECK (output_tokens >= 0),
  cost_micro_usd INTEGER NOT NULL CHECK (cost_micro_usd >= 0),
  duration_ms INTEGER NOT NULL,
  at INTEGER NOT NULL
);
CREATE INDEX ai_calls_user ON ai_calls(user_id, at);
)sql";

// Rows already logged take the default 0 and so count as not failed.
const std::string_view aiFailedCallsSql = R"sql(
ALTER TABLE ai_calls ADD COLUMN failed INTEGER NOT NULL DEFAULT 0 CHECK (failed IN (0, 1));
)sql";

}  // namespace tavro::ai

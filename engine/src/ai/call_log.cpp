/*
 * Appends one row to the call log on the connection it is given, opening no transaction of its
 * own.
 */
#include "ai/call_log.h"

#include <SQLiteCpp/Statement.h>

namespace tavro::ai {

void recordCall(SQLite::Database& db, const CallRecord& c) {
    SQLite::Statement q(
        db,
        "INSERT INTO ai_calls (user_id, service, task, model, input_tokens, output_tokens, "
        "cost_micro_usd, duration_ms, at, failed) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Positions follow the column list above, so a new column changes both.
    q.bind(1, c.userId);
    q.bind(2, c.service);
    q.bind(3, c.task);
    q.bind(4, c.model);
    q.bind(5, c.inputTokens);
    q.bind(6, c.outputTokens);
    q.bind(7, c.costMicroUsd);
    q.bind(8, c.durationMs);
    q.bind(9, c.at);
    q.bind(10, c.failed ? 1 : 0);
    // A negative token count or cost breaks the table's CHECK, and this throws.
    q.exec();
}

}  // namespace tavro::ai

/*
 * Keeps an agent conversation in SQLite: one agent_conversations row per strategy for the state,
 * and agent_events rows for the log. A caller loads a ConversationRow, changes it in memory,
 * appends events that take their ids from its lastEventId, and then saves it, which writes that
 * counter back. Nothing here opens a transaction, so the load, the appends and the save hold
 * together only if the caller wraps them in one. The other functions read or mark rows about
 * strategies, their versions and their files.
 */
#include "strategies/agent/agent_store.h"

#include <SQLiteCpp/Statement.h>

#include "store/optional_column.h"

namespace tavro::agent {
namespace {

using nlohmann::json;
using SQLite::Statement;

}  // namespace

// An unknown id, another user's strategy and a deleted one all give nullopt, so the caller can't
// tell them apart.
std::optional<std::string> strategyName(SQLite::Database& db, const std::string& userId,
                                        const std::string& strategyId) {
    Statement q(db,
                "SELECT name FROM strategies WHERE id = ? AND user_id = ? AND deleted_at IS NULL");
    q.bind(1, strategyId);
    q.bind(2, userId);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getString();
}

// Columns are read by position, so the indexes below must follow the order of the SELECT list.
// Without a row the defaults come back: revision 0, last event 0, status idle. Malformed JSON in
// knowledge or turn_input makes json::parse throw.
ConversationRow loadConversation(SQLite::Database& db, const std::string& strategyId) {
    Statement q(db,
                "SELECT revision, last_event_id, knowledge, turn_status, turn_phase, "
                "turn_started_at, turn_error, "
                "turn_input, calls, input_tokens, output_tokens, cost_micro_usd FROM "
                "agent_conversations WHERE strategy_id = ?");
    q.bind(1, strategyId);
    ConversationRow row;
    if (!q.executeStep()) return row;
    row.revision = q.getColumn(0).getInt64();
    row.lastEventId = q.getColumn(1).getInt64();
    row.knowledge = conversationFrom(json::parse(q.getColumn(2).getString()));
    row.turn.status = q.getColumn(3).getString();
    row.turn.phase = q.getColumn(4).getString();
    row.turn.startedAt = store::optionalInt64(q.getColumn(5));
    row.turn.error = store::optionalText(q.getColumn(6));
    if (!q.getColumn(7).isNull()) row.input = json::parse(q.getColumn(7).getString());
    row.spend = {q.getColumn(8).getInt64(), q.getColumn(9).getInt64(), q.getColumn(10).getInt64(),
                 q.getColumn(11).getInt64()};
    return row;
}

void saveConversation(SQLite::Database& db, const std::string& strategyId, ConversationRow& row) {
    // The triggers may have moved the revision since this row was read (a file came in).
    Statement current(db, "SELECT revision FROM agent_conversations WHERE strategy_id = ?");
    current.bind(1, strategyId);
    // If the row was loaded at revision 4 and the table now says 6, the save writes 7; had nothing
    // moved, it would write 5. Only the revision is reconciled this way, while the other columns
    // take the values held in row.
    if (current.executeStep())
        row.revision = std::max(row.revision, current.getColumn(0).getInt64());
    ++row.revision;
    Statement q(
        db,
        "INSERT INTO agent_conversations (strategy_id, revision, last_event_id, knowledge, "
        "turn_status, "
        "turn_phase, turn_started_at, turn_error, turn_input, calls, input_tokens, output_tokens, "
        "cost_micro_usd) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (strategy_id) DO UPDATE SET "
        "revision = excluded.revision, last_event_id = excluded.last_event_id, knowledge = "
        "excluded.knowledge, "
        "turn_status = excluded.turn_status, turn_phase = excluded.turn_phase, "
        "turn_started_at = excluded.turn_started_at, turn_error = excluded.turn_error, "
        "turn_input = excluded.turn_input, calls = excluded.calls, input_tokens = "
        "excluded.input_tokens, "
        "output_tokens = excluded.output_tokens, cost_micro_usd = excluded.cost_micro_usd");
    q.bind(1, strategyId);
    q.bind(2, row.revision);
    q.bind(3, row.lastEventId);
    q.bind(4, toJson(row.knowledge).dump());
    q.bind(5, row.turn.status);
    q.bind(6, row.turn.phase);
    // A bind call with only an index stores NULL for the absent value.
    if (row.turn.startedAt)
        q.bind(7, *row.turn.startedAt);
    else
        q.bind(7);
    if (row.turn.error)
        q.bind(8, *row.turn.error);
    else
        q.bind(8);
    // Stored as SQL NULL rather than as the JSON text null, matching the isNull test in
    // loadConversation.
    if (row.input.is_null())
        q.bind(9);
    else
        q.bind(9, row.input.dump());
    q.bind(10, row.spend.calls);
    q.bind(11, row.spend.inputTokens);
    q.bind(12, row.spend.outputTokens);
    q.bind(13, row.spend.costMicroUsd);
    q.exec();
}

void appendEvent(SQLite::Database& db, const std::string& strategyId, ConversationRow& row,
                 std::int64_t at, const std::string& kind, json body) {
    Statement q(
        db, "INSERT INTO agent_events (strategy_id, id, at, kind, body) VALUES (?, ?, ?, ?, ?)");
    q.bind(1, strategyId);
    // Ids run per strategy from 1, as a fresh row starts at 0. The new count lives only in row
    // until saveConversation runs; without that save the next load would hand out the same id
    // again.
    q.bind(2, ++row.lastEventId);
    q.bind(3, at);
    q.bind(4, kind);
    q.bind(5, body.dump());
    q.exec();
}

std::vector<Event> readEvents(SQLite::Database& db, const std::string& strategyId) {
    Statement q(db,
                "SELECT id, at, kind, body FROM agent_events WHERE strategy_id = ? ORDER BY id");
    q.bind(1, strategyId);
    std::vector<Event> out;
    while (q.executeStep())
        out.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getInt64(),
                       q.getColumn(2).getString(), json::parse(q.getColumn(3).getString())});
    return out;
}

std::vector<VersionLine> readVersions(SQLite::Database& db, const std::string& strategyId) {
    Statement q(db,
                "SELECT version, status, locked_at, change_note FROM strategy_versions WHERE "
                "strategy_id = ? ORDER BY version");
    q.bind(1, strategyId);
    std::vector<VersionLine> out;
    while (q.executeStep()) {
        VersionLine v{q.getColumn(0).getInt(), q.getColumn(1).getString(), std::nullopt,
                      q.getColumn(3).getString()};
        v.lockedAt = store::optionalInt64(q.getColumn(2));
        out.push_back(std::move(v));
    }
    return out;
}

std::vector<std::pair<rules::FileRecord, std::string>> readFileBytes(
    SQLite::Database& db, const std::string& strategyId, const std::vector<std::string>& ids) {
    std::vector<std::pair<rules::FileRecord, std::string>> out;
    // One lookup per id keeps the order of ids, and an id listed twice is looked up twice.
    for (const auto& id : ids)
        if (auto stored = rules::fileIn(db, strategyId, id))
            out.emplace_back(std::move(stored->file), std::move(stored->bytes));
    return out;
}

void markFilesSent(SQLite::Database& db, const std::string& strategyId,
                   const std::vector<std::string>& ids) {
    // The sent = 0 test leaves rows already marked untouched, so marking the same file again
    // changes nothing.
    Statement q(db,
                "UPDATE strategy_files SET sent = 1 WHERE id = ? AND strategy_id = ? AND sent = 0");
    for (const auto& id : ids) {
        // SQLite refuses new bindings on a statement that has run and not been reset.
        q.reset();
        q.bind(1, id);
        q.bind(2, strategyId);
        q.exec();
    }
}

void touchStrategy(SQLite::Database& db, const std::string& strategyId, std::int64_t nowMs) {
    // MAX with two arguments keeps the later time: with 1000 stored, a nowMs of 900 leaves 1000,
    // so this update can't move the activity time back.
    Statement q(db, "UPDATE strategies SET updated_at = MAX(updated_at, ?) WHERE id = ?");
    q.bind(1, nowMs);
    q.bind(2, strategyId);
    q.exec();
}

std::vector<std::string> runningTurns(SQLite::Database& db) {
    // The literal has to match the status string that callers put in Turn::status and
    // saveConversation stores.
    Statement q(db, "SELECT strategy_id FROM agent_conversations WHERE turn_status = 'running'");
    std::vector<std::string> out;
    while (q.executeStep()) out.push_back(q.getColumn(0).getString());
    return out;
}

}  // namespace tavro::agent

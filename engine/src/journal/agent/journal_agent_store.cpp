/*
 * Maps conversations, their events and their proposals between C++ structs and three SQLite
 * tables, with the free-form fields kept as JSON text. A change to a conversation goes through one
 * ConversationRow: load it, alter it, append events, then save it, since the save is what stores
 * the event counter that appendEvent advanced. No function here opens a transaction, so the
 * caller's own one is what keeps an event and its counter in step. Reads of a conversation or a
 * proposal filter on the user id, while runningTurns spans all users.
 */
#include "journal/agent/journal_agent_store.h"

#include <SQLiteCpp/Statement.h>

#include "store/optional_column.h"

namespace tavro::journal::agent {
namespace {

using nlohmann::json;
using SQLite::Statement;

template <class T>
void bindOpt(Statement& q, int i, const std::optional<T>& v) {
    // An absent optional is bound as SQL NULL, which store::optionalInt64 and store::optionalText
    // handle on the way back.
    if (v)
        q.bind(i, *v);
    else
        q.bind(i);
}

// Reads the current row by position, so the indexes here must follow the order of
// kProposalColumns. The statement must already have stepped onto a row.
Proposal proposalFrom(Statement& q) {
    Proposal p;
    p.id = q.getColumn(0).getString();
    p.conversation = q.getColumn(1).getString();
    p.kind = q.getColumn(2).getString();
    p.status = q.getColumn(3).getString();
    p.createdMs = q.getColumn(4).getInt64();
    p.summary = q.getColumn(5).getString();
    // The JSON columns hold text written by dump(); json::parse throws on malformed text, so a
    // damaged row fails the load instead of giving half a proposal.
    p.payload = json::parse(q.getColumn(6).getString());
    p.preview = json::parse(q.getColumn(7).getString());
    if (!q.getColumn(8).isNull()) p.result = json::parse(q.getColumn(8).getString());
    p.appliedMs = store::optionalInt64(q.getColumn(9));
    p.dismissedMs = store::optionalInt64(q.getColumn(10));
    return p;
}

// Shared by both proposal queries. Adding or moving a column here means changing the indexes in
// proposalFrom too; the INSERT in saveProposal has its own list, with user_id in second place.
constexpr const char* kProposalColumns =
    "id, conversation, kind, status, created_ms, summary, payload, preview, result, applied_ms, "
    "dismissed_ms";

}  // namespace

// Gives a default row (idle, revision 0, last event 0) when the conversation was not saved yet, so
// the caller can fill it and save it without a separate creation step.
ConversationRow loadConversation(SQLite::Database& db, const std::string& userId,
                                 const std::string& conversation) {
    Statement q(db,
                "SELECT revision, last_event_id, knowledge, turn_status, turn_phase, turn_started_at, "
                "turn_error, turn_input, calls, input_tokens, output_tokens, cost_micro_usd FROM "
                "journal_agent_conversations WHERE user_id = ? AND conversation = ?");
    q.bind(1, userId);
    q.bind(2, conversation);
    ConversationRow row;
    if (!q.executeStep()) return row;
    row.revision = q.getColumn(0).getInt64();
    row.lastEventId = q.getColumn(1).getInt64();
    row.knowledge = json::parse(q.getColumn(2).getString());
    row.status = q.getColumn(3).getString();
    row.phase = q.getColumn(4).getString();
    row.startedAt = store::optionalInt64(q.getColumn(5));
    row.error = store::optionalText(q.getColumn(6));
    // A NULL column leaves input as JSON null, the mark for no turn input; saveConversation writes
    // the same mark back as NULL.
    if (!q.getColumn(7).isNull()) row.input = json::parse(q.getColumn(7).getString());
    row.calls = q.getColumn(8).getInt64();
    row.inputTokens = q.getColumn(9).getInt64();
    row.outputTokens = q.getColumn(10).getInt64();
    row.costMicroUsd = q.getColumn(11).getInt64();
    return row;
}

// Inserts or updates the whole row, so each column takes the value held in `row`. Pass a row
// loaded in the same transaction, or changes made since the load are overwritten.
void saveConversation(SQLite::Database& db, const std::string& userId,
                      const std::string& conversation, ConversationRow& row) {
    // Raised in the caller's row before it is written, so memory and table hold the same number: a
    // new conversation goes from 0 to 1 on its first save. No comparison with the stored revision
    // is made.
    ++row.revision;
    Statement q(db,
                "INSERT INTO journal_agent_conversations (user_id, conversation, revision, "
                "last_event_id, knowledge, turn_status, turn_phase, turn_started_at, turn_error, "
                "turn_input, calls, input_tokens, output_tokens, cost_micro_usd) VALUES (?, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (user_id, conversation) DO UPDATE SET "
                "revision = excluded.revision, last_event_id = excluded.last_event_id, knowledge = "
                "excluded.knowledge, turn_status = excluded.turn_status, turn_phase = "
                "excluded.turn_phase, turn_started_at = excluded.turn_started_at, turn_error = "
                "excluded.turn_error, turn_input = excluded.turn_input, calls = excluded.calls, "
                "input_tokens = excluded.input_tokens, output_tokens = excluded.output_tokens, "
                "cost_micro_usd = excluded.cost_micro_usd");
    q.bind(1, userId);
    q.bind(2, conversation);
    q.bind(3, row.revision);
    q.bind(4, row.lastEventId);
    q.bind(5, row.knowledge.dump());
    q.bind(6, row.status);
    q.bind(7, row.phase);
    bindOpt(q, 8, row.startedAt);
    bindOpt(q, 9, row.error);
    if (row.input.is_null())
        q.bind(10);
    else
        q.bind(10, row.input.dump());
    q.bind(11, row.calls);
    q.bind(12, row.inputTokens);
    q.bind(13, row.outputTokens);
    q.bind(14, row.costMicroUsd);
    q.exec();
}

// Numbers events per conversation from the row's own counter, not from the table: with lastEventId
// at 4, the event gets id 5 and the row now says 5. Without the later saveConversation, the next
// load would still see 4 and give out 5 again.
std::int64_t appendEvent(SQLite::Database& db, const std::string& userId,
                         const std::string& conversation, ConversationRow& row, std::int64_t at,
                         const std::string& kind, json body) {
    Statement q(db,
                "INSERT INTO journal_agent_events (user_id, conversation, id, at, kind, body) VALUES "
                "(?, ?, ?, ?, ?, ?)");
    q.bind(1, userId);
    q.bind(2, conversation);
    q.bind(3, ++row.lastEventId);
    q.bind(4, at);
    q.bind(5, kind);
    q.bind(6, body.dump());
    q.exec();
    return row.lastEventId;
}

json eventsJson(SQLite::Database& db, const std::string& userId, const std::string& conversation) {
    Statement q(db,
                "SELECT id, at, kind, body FROM journal_agent_events WHERE user_id = ? AND "
                "conversation = ? ORDER BY id");
    q.bind(1, userId);
    q.bind(2, conversation);
    json out = json::array();
    while (q.executeStep()) {
        // The body must be a JSON object or null, since the three keys below are set on it by
        // name. They are set after parsing, so the columns win over fields of the same name in the
        // body.
        auto e = json::parse(q.getColumn(3).getString());
        e["id"] = q.getColumn(0).getInt64();
        e["at"] = q.getColumn(1).getInt64();
        e["kind"] = q.getColumn(2).getString();
        out.push_back(std::move(e));
    }
    return out;
}

// Writes the complete proposal, so one function serves both its creation and its later changes of
// status. A row that conflicts on a unique key is replaced as a whole, not merged.
void saveProposal(SQLite::Database& db, const std::string& userId, const Proposal& p) {
    Statement q(db,
                "INSERT OR REPLACE INTO journal_agent_proposals (id, user_id, conversation, kind, "
                "status, created_ms, summary, payload, preview, result, applied_ms, dismissed_ms) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, p.id);
    q.bind(2, userId);
    q.bind(3, p.conversation);
    q.bind(4, p.kind);
    q.bind(5, p.status);
    q.bind(6, p.createdMs);
    q.bind(7, p.summary);
    q.bind(8, p.payload.dump());
    q.bind(9, p.preview.dump());
    // An absent result is stored as NULL and not as the text "null", which matches the isNull test
    // in proposalFrom.
    if (p.result.is_null())
        q.bind(10);
    else
        q.bind(10, p.result.dump());
    bindOpt(q, 11, p.appliedMs);
    bindOpt(q, 12, p.dismissedMs);
    q.exec();
}

// Both the user and the id must match, so a proposal of another user gives nullopt, just like an
// unknown id.
std::optional<Proposal> loadProposal(SQLite::Database& db, const std::string& userId,
                                     const std::string& id) {
    Statement q(db, std::string("SELECT ") + kProposalColumns +
                        " FROM journal_agent_proposals WHERE user_id = ? AND id = ?");
    q.bind(1, userId);
    q.bind(2, id);
    if (!q.executeStep()) return std::nullopt;
    return proposalFrom(q);
}

// Sorted by creation time; rowid settles the order of proposals created in the same millisecond.
std::vector<Proposal> proposalsOf(SQLite::Database& db, const std::string& userId,
                                  const std::string& conversation) {
    Statement q(db, std::string("SELECT ") + kProposalColumns +
                        " FROM journal_agent_proposals WHERE user_id = ? AND conversation = ? "
                        "ORDER BY created_ms, rowid");
    q.bind(1, userId);
    q.bind(2, conversation);
    std::vector<Proposal> out;
    while (q.executeStep()) out.push_back(proposalFrom(q));
    return out;
}

// Builds the outward form: unset times and results appear as explicit nulls, so those keys are
// present in each proposal.
json proposalJson(const Proposal& p) {
    json out{{"id", p.id},
             {"status", p.status},
             {"createdAt", p.createdMs},
             {"summary", p.summary},
             {"appliedAt", p.appliedMs ? json(*p.appliedMs) : json(nullptr)},
             {"dismissedAt", p.dismissedMs ? json(*p.dismissedMs) : json(nullptr)},
             {"result", p.result},
             {"kind", p.kind},
             {"preview", p.preview}};
    // A batch is shown through its preview alone; its payload stays in the row.
    if (p.kind != "batch") out["payload"] = p.payload;
    return out;
}

// Goes by the stored status, so it also finds turns still marked running by a process that ended
// before saving another one.
std::vector<std::pair<std::string, std::string>> runningTurns(SQLite::Database& db) {
    Statement q(db,
                "SELECT user_id, conversation FROM journal_agent_conversations WHERE turn_status = "
                "'running'");
    std::vector<std::pair<std::string, std::string>> out;
    while (q.executeStep()) out.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
    return out;
}

void eraseUser(SQLite::Database& db, const std::string& userId) {
    // Three separate deletes, which leave nothing half erased only if the caller wraps them in a
    // transaction. The table names are fixed literals, as SQL cannot bind them; the user id is
    // bound. A new table with user rows must be added here.
    for (const char* table :
         {"journal_agent_events", "journal_agent_proposals", "journal_agent_conversations"}) {
        Statement q(db, std::string("DELETE FROM ") + table + " WHERE user_id = ?");
        q.bind(1, userId);
        q.exec();
    }
}

}  // namespace tavro::journal::agent

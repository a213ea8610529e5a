#pragma once
// The journal agent's rows, inside the caller's transaction: one row per conversation of a user,
// its events with rising ids, and the proposals it made.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavro::journal::agent {

struct ConversationRow {
    nlohmann::json knowledge = nlohmann::json::object();
    std::string status = "idle";  // idle | running | failed | stopped
    std::string phase;
    std::optional<std::int64_t> startedAt;
    std::optional<std::string> error;
    nlohmann::json input;  // what the running turn reads; null when none
    std::int64_t calls = 0, inputTokens = 0, outputTokens = 0, costMicroUsd = 0;
    std::int64_t revision = 0, lastEventId = 0;
};

ConversationRow loadConversation(SQLite::Database& db, const std::string& userId,
                                 const std::string& conversation);
void saveConversation(SQLite::Database& db, const std::string& userId,
                      const std::string& conversation, ConversationRow& row);
// Adds an event with the next id; the caller saves the row after. Returns the id.
std::int64_t appendEvent(SQLite::Database& db, const std::string& userId,
                         const std::string& conversation, ConversationRow& row, std::int64_t at,
                         const std::string& kind, nlohmann::json body);
// Every event as the state shows it ({ id, at, kind, …its fields }), oldest first.
nlohmann::json eventsJson(SQLite::Database& db, const std::string& userId,
                          const std::string& conversation);

struct Proposal {
    std::string id;  // jp_ and 16 hexadecimal digits
    std::string conversation;
    std::string kind;
    std::string status = "pending";
    std::int64_t createdMs = 0;
    std::string summary;
    nlohmann::json payload, preview;
    nlohmann::json result;  // null until applied
    std::optional<std::int64_t> appliedMs, dismissedMs;
};

void saveProposal(SQLite::Database& db, const std::string& userId, const Proposal& p);
std::optional<Proposal> loadProposal(SQLite::Database& db, const std::string& userId,
                                     const std::string& id);
std::vector<Proposal> proposalsOf(SQLite::Database& db, const std::string& userId,
                                  const std::string& conversation);
nlohmann::json proposalJson(const Proposal& p);

// (user, conversation) of every turn marked running.
std::vector<std::pair<std::string, std::string>> runningTurns(SQLite::Database& db);

void eraseUser(SQLite::Database& db, const std::string& userId);

}  // namespace tavro::journal::agent

#pragma once
// The conversation's rows, inside the caller's transaction: one row per strategy and its events.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "strategies/agent/conversation.h"
#include "strategies/files/strategy_files.h"

namespace tavro::agent {

struct Turn {
    std::string status = "idle";  // idle | running | failed | stopped
    std::string phase;
    std::optional<std::int64_t> startedAt;
    std::optional<std::string> error;
};

struct Spend {
    std::int64_t calls = 0;
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t costMicroUsd = 0;
};

struct Event {
    std::int64_t id = 0;
    std::int64_t at = 0;
    std::string kind;
    nlohmann::json body;  // the kind's own fields
};

struct ConversationRow {
    Conversation knowledge;
    Turn turn;
    Spend spend;
    std::int64_t revision = 0;
    std::int64_t lastEventId = 0;
    nlohmann::json input;  // what the running turn reads; null when none
};

// The strategy's name when it is the user's and not in the trash.
std::optional<std::string> strategyName(SQLite::Database& db, const std::string& userId,
                                        const std::string& strategyId);

// The row, or an empty conversation when there is none yet.
ConversationRow loadConversation(SQLite::Database& db, const std::string& strategyId);

// Writes the row back with its revision one higher.
void saveConversation(SQLite::Database& db, const std::string& strategyId, ConversationRow& row);

// Adds an event with the next id; the caller saves the row after.
void appendEvent(SQLite::Database& db, const std::string& strategyId, ConversationRow& row,
                 std::int64_t at, const std::string& kind, nlohmann::json body);

std::vector<Event> readEvents(SQLite::Database& db, const std::string& strategyId);

struct VersionLine {
    int version = 0;
    std::string status;
    std::optional<std::int64_t> lockedAt;
    std::string changeNote;
};
std::vector<VersionLine> readVersions(SQLite::Database& db, const std::string& strategyId);

// The bytes of the strategy's files among `ids`, in the order of `ids`; unknown ids are left out.
std::vector<std::pair<rules::FileRecord, std::string>> readFileBytes(
    SQLite::Database& db, const std::string& strategyId, const std::vector<std::string>& ids);
// The agent has read them.
void markFilesSent(SQLite::Database& db, const std::string& strategyId,
                   const std::vector<std::string>& ids);

// A message is activity on the strategy: the lists order strategies by it.
void touchStrategy(SQLite::Database& db, const std::string& strategyId, std::int64_t nowMs);

// Strategies whose turn is marked running.
std::vector<std::string> runningTurns(SQLite::Database& db);

}  // namespace tavro::agent

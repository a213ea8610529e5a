/*
 * Declares how execution state is kept: free functions on a connection the caller owns, so several
 * calls can share one transaction. Settings and SimAccount are plain values, and a change to them
 * reaches the database only through the matching save. Journal events take the other path and are
 * inserted directly by appendEvent.
 */
#pragma once
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "execution/execution_types.h"
#include "execution/simulator_account.h"

namespace tavro::execution {

// One user's execution state: safeguards, the stop, the simulator connector and its faults.
struct Settings {
    std::optional<Limits> limits;  // none: the defaults
    bool killActive = false;
    std::optional<std::int64_t> killSinceMs;
    std::optional<std::string> killReason;
    bool simulatorConnected = false;
    // Stored with the rest, so they outlast a restart; neither loading nor saving clears them.
    bool loseNextResponse = false, refuseNext = false, changeTools = false;
    std::vector<std::string> pending;
    std::optional<std::string> reservedLabel;
    // Kept in the settings row so that numbering goes on after a restart instead of beginning
    // again at 0.
    std::int64_t orderSeq = 0;
};

Settings loadSettings(SQLite::Database& db, const std::string& userId);
void saveSettings(SQLite::Database& db, const std::string& userId, const Settings& s);

// The account, made with the starting cash on first use.
SimAccount loadAccount(SQLite::Database& db, const std::string& userId, const std::string& key);
// Writes the account whole and appends its new fills.
void saveAccount(SQLite::Database& db, const std::string& userId, SimAccount& a);
std::vector<std::string> accountKeys(SQLite::Database& db, const std::string& userId);

// A journal row as readJournal returns it, with connector empty where the column was NULL.
struct AuditEvent {
    std::int64_t id = 0, atMs = 0;
    std::string event;
    std::optional<std::string> connector;
    std::string message;
    nlohmann::json details = nlohmann::json::object();
};

// The default details are an empty object, stored as "{}", which readJournal can parse back.
void appendEvent(SQLite::Database& db, const std::string& userId, std::int64_t atMs, const std::string& event,
                 const std::optional<std::string>& connector, const std::string& message,
                 const nlohmann::json& details = nlohmann::json::object());
// An event exactly at sinceMs is not counted.
int countEventsSince(SQLite::Database& db, const std::string& userId, const std::string& event, std::int64_t sinceMs);
std::vector<AuditEvent> readJournal(SQLite::Database& db, const std::string& userId, int limit);

void eraseUser(SQLite::Database& db, const std::string& userId);

}  // namespace tavro::execution

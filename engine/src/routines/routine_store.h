#pragma once
// Reads and writes of routines and their reports, one function per question, inside the caller's
// transaction.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "routines/routine_settings.h"

namespace tavro::routines {

struct RoutineRow {
    std::string id, owner;
    Settings settings;
    bool enabled = true;
    std::int64_t createdMs = 0, updatedMs = 0;
    std::int64_t cursorMs = 0;  // runs due up to here are handled
    std::optional<std::int64_t> pauseUntilMs, lastFiredMs;
    nlohmann::json watch;  // the alert's last measure and its memory of level sides
};

std::vector<RoutineRow> routinesOf(SQLite::Database& db, const std::string& owner);
std::vector<RoutineRow> everyRoutine(SQLite::Database& db);
std::optional<RoutineRow> routineOf(SQLite::Database& db, const std::string& owner,
                                    const std::string& id);
void insertRoutine(SQLite::Database& db, const RoutineRow& r);
void updateRoutine(SQLite::Database& db, const RoutineRow& r);
bool deleteRoutine(SQLite::Database& db, const std::string& owner, const std::string& id);
int routineCount(SQLite::Database& db, const std::string& owner);

// A report is its record as sent; the columns are read from it.
void insertReport(SQLite::Database& db, const std::string& owner, const nlohmann::json& report,
                  std::optional<std::int64_t> dueMs);
void updateReport(SQLite::Database& db, const nlohmann::json& report);
std::optional<nlohmann::json> reportOf(SQLite::Database& db, const std::string& owner,
                                       const std::string& id);
// Newest first, created at or after `sinceMs`.
std::vector<nlohmann::json> reportsOf(SQLite::Database& db, const std::string& owner,
                                      std::int64_t sinceMs, int limit,
                                      const std::optional<std::string>& routineId);
int markAllRead(SQLite::Database& db, const std::string& owner);
// Running reports whose builder is due, with their owner.
std::vector<std::pair<std::string, nlohmann::json>> dueReports(SQLite::Database& db,
                                                               std::int64_t nowMs);
std::optional<nlohmann::json> lastReportOf(SQLite::Database& db, const std::string& routineId);

struct Stats {
    int reports = 0, missed = 0;
    double aiCostUsd = 0;
};
Stats statsOf(SQLite::Database& db, const std::string& routineId, std::int64_t sinceMs);

// Runs counted against the daily limit, trials included.
void countRun(SQLite::Database& db, const std::string& owner, std::int64_t atMs);
int runsSince(SQLite::Database& db, const std::string& owner, std::int64_t sinceMs);

void eraseOwner(SQLite::Database& db, const std::string& owner);

}  // namespace tavro::routines

#pragma once
// The history of every change of the journal: one record per change, written inside the
// change's own transaction, grouped by batch when one action makes several.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavro::journal {

struct HistoryChange {
    std::string path;
    nlohmann::json before, after;
};

struct HistoryRecord {
    std::string id{};
    std::int64_t atMs = 0;
    std::string actor = "user";
    std::string label = "Toi";
    std::string action{};
    std::string targetKind{}, targetId{};
    std::optional<std::string> batchId{};
    std::string summary{};
    std::vector<HistoryChange> changes{};
    bool undoable = true;
    std::optional<std::string> undoneBy{};
};

std::string newHistoryBatchId();
void writeHistory(SQLite::Database& db, const std::string& userId, HistoryRecord record);
// Oldest first.
std::vector<HistoryRecord> historyOfTarget(SQLite::Database& db, const std::string& userId,
                                           const std::string& kind, const std::string& id);
std::vector<HistoryRecord> historyOfBatch(SQLite::Database& db, const std::string& userId,
                                          const std::string& batchId);
nlohmann::json historyJson(const HistoryRecord& r);
std::optional<HistoryRecord> historyById(SQLite::Database& db, const std::string& userId,
                                         const std::string& id);
void markUndone(SQLite::Database& db, const std::string& recordId, const std::string& undoId);

// The changed paths between two JSON objects, at the first level and per value of `values`.
std::vector<HistoryChange> diffPaths(const nlohmann::json& before, const nlohmann::json& after);

}  // namespace tavro::journal

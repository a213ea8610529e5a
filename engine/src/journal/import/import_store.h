#pragma once
// Files sent for import, their kept plan and its revision, the commit that turns a plan into
// draft entries (through the journal's own entry writer) and the undo of an import.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "journal/import/import_check.h"
#include "journal/import/import_table.h"

namespace tavro::journal::import {

struct StoredFile {
    std::string id, name, kind;
    nlohmann::json source;
    std::int64_t createdMs = 0, expiresMs = 0;
    std::string bytes;
    std::optional<DocumentInfo> document;
    std::optional<Sheet> documentTable;  // the agent's table, once read
    std::optional<std::string> templateId;
    int sheet = 0;
    std::optional<int> headerRow;
    std::optional<nlohmann::json> plan;
    std::int64_t revision = 0;
    std::optional<std::string> importId;
};

StoredFile addFile(SQLite::Database& db, const std::string& userId, StoredFile f);
// A file of the user not yet imported; `withBytes` false leaves the bytes out.
std::optional<StoredFile> findFile(SQLite::Database& db, const std::string& userId,
                                   const std::string& id, bool withBytes = true);
std::vector<StoredFile> listFiles(SQLite::Database& db, const std::string& userId);
void saveChoices(SQLite::Database& db, const std::string& id,
                 const std::optional<std::string>& templateId, int sheet,
                 std::optional<int> headerRow);
void saveDocument(SQLite::Database& db, const std::string& id, const DocumentInfo& info,
                  const Sheet& table);
bool deleteFile(SQLite::Database& db, const std::string& userId, const std::string& id);
void purgeExpiredFiles(SQLite::Database& db, std::int64_t nowMs);

// Keeps `plan` as revision `revision`: refused (false) unless it is above the kept one, so an
// older request that lands late never replaces a newer plan.
bool keepPlan(SQLite::Database& db, const std::string& id, const nlohmann::json& plan,
              std::int64_t revision);

struct Committed {
    nlohmann::json record;  // ImportRecord
    std::int64_t created = 0, skipped = 0, problemCount = 0;
    std::vector<RowProblem> problems;
    std::vector<NewValue> newValues;
};
// Creates every ready row as a draft, the new category values, the import record and its
// history, all in the caller's transaction.
Committed commitImport(SQLite::Database& db, const std::string& userId, const StoredFile& file,
                       const TableView& table, const ImportPlan& plan, std::int64_t nowMs);

enum class Undo { undone, unknown, frozen, already };
struct UndoOutcome {
    Undo outcome = Undo::unknown;
    nlohmann::json record;
};
UndoOutcome undoImport(SQLite::Database& db, const std::string& userId, const std::string& importId,
                       std::int64_t nowMs);

nlohmann::json importRecordJson(SQLite::Database& db, const std::string& userId,
                                const std::string& importId);

}  // namespace tavro::journal::import

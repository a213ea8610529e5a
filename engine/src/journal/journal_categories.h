#pragma once
// Categories as their user edits them: create, rename, archive, values with colours, and the
// merge of one value into another, which rewrites the entries outside the trash in one batch
// that undoes as a whole.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "journal/journal_model.h"

namespace tavro::journal {

// The state history records of a value: { label, color, archived, mergedInto }.
nlohmann::json valueState(const CategoryValue& v);

JournalCategory createCategoryFromBody(SQLite::Database& db, const std::string& userId,
                                       const nlohmann::json& body, std::int64_t nowMs);
// `name` or `archived`.
JournalCategory changeCategory(SQLite::Database& db, const std::string& userId,
                               const std::string& categoryId, const nlohmann::json& body,
                               std::int64_t nowMs);
JournalCategory addValueFromBody(SQLite::Database& db, const std::string& userId,
                                 const std::string& categoryId, const nlohmann::json& body,
                                 std::int64_t nowMs);
// One of `label`, `color`, `archived`.
JournalCategory changeValue(SQLite::Database& db, const std::string& userId,
                            const std::string& categoryId, const std::string& valueId,
                            const nlohmann::json& body, std::int64_t nowMs);

struct Merged {
    JournalCategory category;
    std::string batchId;
    int entries = 0;
};
Merged mergeValues(SQLite::Database& db, const std::string& userId, const std::string& categoryId,
                   const nlohmann::json& body, std::int64_t nowMs);

// Writes a value's recorded state back (an undo).
void writeValueState(SQLite::Database& db, const std::string& valueId, const nlohmann::json& state);

}  // namespace tavro::journal

#pragma once
// Undo from the history: a record and every record of its batch are undone together, and only
// while what each one changed still holds the value it wrote; the undo is itself recorded and
// the undone records point to it.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>
#include <vector>

#include "journal/journal_history.h"

namespace tavro::journal {

struct Undone {
    int undone = 0;
    HistoryRecord undo;                  // the first undo record written
    std::vector<HistoryRecord> records;  // the records undone, as they now read
};
// 404 for an unknown record, 409 with the French reason when it cannot be undone.
Undone undoHistory(SQLite::Database& db, const std::string& userId, const std::string& recordId,
                   std::int64_t nowMs);

}  // namespace tavro::journal

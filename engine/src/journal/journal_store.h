#pragma once
// The journal over the engine's store, one function per question, each scoped to one user:
// another user's record is as unknown as a missing one. Every change writes its history record
// in its own transaction.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_entry_input.h"
#include "journal/journal_history.h"
#include "journal/journal_model.h"

namespace tavro::journal {

JournalShape loadShape(SQLite::Database& db, const std::string& userId);

struct StartersMade {
    std::vector<JournalTemplate> templates;
    std::vector<JournalCategory> categories;
    std::optional<std::string> batchId;
};
// Creates the chosen starter templates (in the catalogue's order) and the empty categories their
// fields draw from, in one history batch. Throws 422 for an unknown or repeated id.
StartersMade createStarters(SQLite::Database& db, const std::string& userId,
                            const std::vector<std::string>& starterIds, std::int64_t nowMs);

// A category with its values, as a seed or a later editor makes it.
JournalCategory createCategory(SQLite::Database& db, const std::string& userId,
                               const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& values,
                               std::int64_t nowMs, const std::optional<std::string>& batchId);
// Adds values to an existing category (seed).
JournalCategory addCategoryValues(SQLite::Database& db, const std::string& userId,
                                  const std::string& categoryId,
                                  const std::vector<std::pair<std::string, std::string>>& values,
                                  std::int64_t nowMs);

OwnedLookup ownedLookup(SQLite::Database& db, const std::string& userId);

struct EntryCounts {
    std::int64_t entries = 0, drafts = 0, trash = 0;
};
EntryCounts countEntries(SQLite::Database& db, const std::string& userId);

JournalEntry createEntry(SQLite::Database& db, const std::string& userId, const JournalShape& shape,
                         const EntryInput& in, const std::string& source, std::int64_t nowMs,
                         const std::optional<std::string>& batchId = std::nullopt);
std::optional<JournalEntry> readEntry(SQLite::Database& db, const std::string& userId,
                                      const std::string& entryId);
// Entries by id, in the order asked, skipping unknown ones.
std::vector<JournalEntry> readEntries(SQLite::Database& db, const std::string& userId,
                                      const std::vector<std::string>& entryIds);
// How a change other than the user's own edit is recorded (a merge, an undo): its history id,
// action, batch and sentence; empty ones keep the defaults.
struct ChangeMark {
    std::string historyId;
    std::string action = "update";
    std::optional<std::string> batchId;
    std::string summary;
    std::string actor = "user";  // who the history names: an applied agent proposal is "agent"
    std::string label = "Toi";
};
std::optional<JournalEntry> updateEntry(SQLite::Database& db, const std::string& userId,
                                        const JournalShape& shape, const std::string& entryId,
                                        const EntryInput& in, std::int64_t nowMs,
                                        const ChangeMark* mark = nullptr);
// The entry as a body of update reads it back (what an undo or a merge rewrites).
EntryInput entryInputOf(const JournalEntry& e);
// Moves to the trash / restores the status it had / erases for good (from the trash only).
std::optional<JournalEntry> trashEntry(SQLite::Database& db, const std::string& userId,
                                       const std::string& entryId, std::int64_t nowMs);
std::optional<JournalEntry> restoreEntry(SQLite::Database& db, const std::string& userId,
                                         const std::string& entryId, std::int64_t nowMs);
enum class Purge { purged, unknown, notInTrash };
Purge purgeEntry(SQLite::Database& db, const std::string& userId, const std::string& entryId,
                 std::int64_t nowMs);
// Erases what stayed in the trash past its delay (every user).
void purgeExpired(SQLite::Database& db, std::int64_t nowMs);
struct Saved {
    int saved = 0;
    std::optional<std::string> batchId;
};
// Drafts among `entryIds` become saved, in one batch; 422 when one misses a required value.
Saved saveEntries(SQLite::Database& db, const std::string& userId, const JournalShape& shape,
                  const std::vector<std::string>& entryIds, std::int64_t nowMs);
std::vector<JournalEntry> trashList(SQLite::Database& db, const std::string& userId);

std::vector<SavedView> listViews(SQLite::Database& db, const std::string& userId);
SavedView createView(SQLite::Database& db, const std::string& userId, SavedView view,
                     std::int64_t nowMs);
std::optional<SavedView> updateView(SQLite::Database& db, const std::string& userId,
                                    SavedView view, std::int64_t nowMs);
bool deleteView(SQLite::Database& db, const std::string& userId, const std::string& viewId,
                std::int64_t nowMs);

nlohmann::json readSettings(SQLite::Database& db, const std::string& userId);
nlohmann::json writeSettings(SQLite::Database& db, const std::string& userId,
                             const nlohmann::json& autoEntries, std::int64_t nowMs);

Attachment addAttachment(SQLite::Database& db, const std::string& userId, Attachment a,
                         std::string_view bytes);
struct AttachmentData {
    Attachment meta;
    std::string bytes;
};
std::optional<AttachmentData> readAttachment(SQLite::Database& db, const std::string& userId,
                                             const std::string& id, bool withBytes = true);

nlohmann::json listImports(SQLite::Database& db, const std::string& userId);

// Every journal record of a user (an erased account).
void eraseUser(SQLite::Database& db, const std::string& userId);

}  // namespace tavro::journal

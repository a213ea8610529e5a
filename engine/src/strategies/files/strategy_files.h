#pragma once
// Files given to a strategy (PDF, pictures, notes), stored in the database with the strategy and
// erased with it. The kind comes from the bytes; the name is only a label.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace tavro::rules {

inline constexpr std::int64_t kMaxFileBytes = 10 * 1024 * 1024;
inline constexpr std::int64_t kMaxTotalBytes = 50 * 1024 * 1024;
inline constexpr std::size_t kMaxFileNameChars = 200;
// The extensions the maker offers in its file picker (what the content is decides, not these).
inline const std::vector<std::string> kAcceptedExtensions = {
    ".pdf", ".png", ".jpg", ".jpeg", ".gif", ".webp", ".txt", ".md", ".csv"};

struct FileRecord {
    std::string id;
    std::string name;
    std::string mediaType;
    std::string kind;
    std::int64_t size = 0;
    std::optional<int> pages;
    std::int64_t addedAt = 0;
    bool sent = false;
    std::optional<std::string> warning;
};

// The label of an upload from its percent-encoded `X-File-Name`: decoded, control characters
// dropped, trimmed and cut to 200 characters; "fichier" when empty. Nothing when the encoding or
// the UTF-8 is broken.
std::optional<std::string> fileLabel(const std::optional<std::string>& header);

enum class AddFile { added, unknownStrategy, unknownKind, tooLarge, totalExceeded };

struct AddedFile {
    AddFile outcome = AddFile::added;
    std::optional<FileRecord> file;
};

AddedFile addFile(store::Store& store, const std::string& userId, const std::string& strategyId,
                  const std::string& name, std::string_view bytes, std::int64_t nowMs);

// Files of a live strategy, oldest first; nothing when the strategy is unknown.
std::optional<std::vector<FileRecord>> listFiles(store::Store& store, const std::string& userId,
                                                 const std::string& strategyId);

struct StoredFile {
    FileRecord file;
    std::string bytes;
};
std::optional<StoredFile> readFile(store::Store& store, const std::string& userId,
                                   const std::string& strategyId, const std::string& fileId);

// The same reads inside a transaction the caller holds, for a strategy whose owner it has
// checked: the files oldest first, and one file with its bytes.
std::vector<FileRecord> filesIn(SQLite::Database& db, const std::string& strategyId);
std::optional<StoredFile> fileIn(SQLite::Database& db, const std::string& strategyId,
                                 const std::string& fileId);

bool deleteFile(store::Store& store, const std::string& userId, const std::string& strategyId,
                const std::string& fileId);

// The `limits` of a strategy's conversation, what the maker checks before uploading.
nlohmann::json fileLimitsJson();

// The `AgentFile` record.
nlohmann::json fileJson(const FileRecord& file);

}  // namespace tavro::rules

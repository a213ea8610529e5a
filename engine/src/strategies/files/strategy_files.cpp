/*
 * Keeps the files of a strategy in SQLite, bytes included, and hands them back. The functions that
 * take a user id first check with liveStrategy, inside the same store call as their own query,
 * that the strategy is that user's and not deleted. filesIn and fileIn work on an open database
 * without this check, which is left to their caller. The kind and media type stored come from the
 * bytes through sniffFile, not from the name. Lists carry no bytes: fileIn alone loads them.
 */
#include "strategies/files/strategy_files.h"

#include <SQLiteCpp/Statement.h>

#include "ids/prefixed_ids.h"
#include "rules/utf8.h"
#include "store/optional_column.h"
#include "strategies/files/file_sniff.h"

namespace tavro::rules {
namespace {

using SQLite::Database;
using SQLite::Statement;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An unknown strategy, a deleted one and another user's all give the same false.
bool liveStrategy(Database& db, const std::string& userId, const std::string& strategyId) {
    Statement q(db, "SELECT 1 FROM strategies WHERE id = ? AND user_id = ? AND deleted_at IS NULL");
    q.bind(1, strategyId);
    q.bind(2, userId);
    return q.executeStep();
}

// fileRow reads these by position, 0 to 8, and fileIn adds bytes as column 9. A column added or
// moved here must be followed in both.
constexpr const char* kFileColumns =
    "id, name, media_type, kind, size, pages, added_at, sent, warning";

FileRecord fileRow(Statement& q) {
    FileRecord f;
    f.id = q.getColumn(0).getString();
    f.name = q.getColumn(1).getString();
    f.mediaType = q.getColumn(2).getString();
    f.kind = q.getColumn(3).getString();
    f.size = q.getColumn(4).getInt64();
    if (!q.getColumn(5).isNull()) f.pages = q.getColumn(5).getInt();
    f.addedAt = q.getColumn(6).getInt64();
    f.sent = q.getColumn(7).getInt() != 0;
    f.warning = store::optionalText(q.getColumn(8));
    return f;
}

}  // namespace

// Decodes a percent-encoded name: "%C3%A9t%C3%A9.pdf" gives "été.pdf". A broken escape or bytes
// that are not UTF-8 give nothing, while a missing or blank name gives "fichier".
std::optional<std::string> fileLabel(const std::optional<std::string>& header) {
    std::string decoded;
    const std::string raw = header.value_or("");
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            decoded += raw[i];
            continue;
        }
        // An escape needs two hex digits after the sign, so a name that ends in "%4" is refused.
        if (i + 2 >= raw.size() || hexValue(raw[i + 1]) < 0 || hexValue(raw[i + 2]) < 0)
            return std::nullopt;
        decoded += static_cast<char>(hexValue(raw[i + 1]) * 16 + hexValue(raw[i + 2]));
        i += 2;
    }
    // Checked on the decoded bytes, because one character can be spread over several escapes. The
    // cut below relies on it.
    if (!validUtf8(decoded)) return std::nullopt;
    std::string label;
    // Control characters are dropped after decoding, so escaped ones go too: "a%0Ab" becomes "ab".
    for (char c : decoded)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) label += c;
    const auto first = label.find_first_not_of(' ');
    label = first == std::string::npos
                ? ""
                : label.substr(first, label.find_last_not_of(' ') - first + 1);
    std::size_t chars = 0, cut = label.size();
    // Counts characters, not bytes: a byte of the form 10xxxxxx continues the one before. The cut
    // falls on the first byte of the character past the limit, so none is split. With a limit of
    // 3, "été.pdf" would be cut at byte 5 and leave "été".
    for (std::size_t i = 0; i < label.size(); ++i)
        if ((static_cast<unsigned char>(label[i]) & 0xC0) != 0x80 && ++chars > kMaxFileNameChars) {
            cut = i;
            break;
        }
    label.resize(cut);
    return label.empty() ? std::string("fichier") : label;
}

AddedFile addFile(store::Store& store, const std::string& userId, const std::string& strategyId,
                  const std::string& name, std::string_view bytes, std::int64_t nowMs) {
    if (static_cast<std::int64_t>(bytes.size()) > kMaxFileBytes) return {AddFile::tooLarge, {}};
    const auto sniffed = sniffFile(bytes);
    return store.write([&](Database& db) -> AddedFile {
        // Tested before the kind, so for a strategy that isn't the user's the answer is
        // unknownStrategy whatever the file holds.
        if (!liveStrategy(db, userId, strategyId)) return {AddFile::unknownStrategy, {}};
        if (!sniffed) return {AddFile::unknownKind, {}};
        // SUM over no rows is NULL, hence the 0 for a first file. A total equal to the limit is
        // still accepted.
        Statement total(db,
                        "SELECT COALESCE(SUM(size), 0) FROM strategy_files WHERE strategy_id = ?");
        total.bind(1, strategyId);
        total.executeStep();
        if (total.getColumn(0).getInt64() + static_cast<std::int64_t>(bytes.size()) >
            kMaxTotalBytes)
            return {AddFile::totalExceeded, {}};
        FileRecord f{ids::newFileId(),
                     name,
                     sniffed->mediaType,
                     sniffed->kind,
                     static_cast<std::int64_t>(bytes.size()),
                     sniffed->pages,
                     nowMs,
                     false,
                     std::nullopt};
        // Images and texts have no page count either, so the kind is tested as well.
        if (f.kind == "pdf" && !f.pages)
            f.warning = "Le nombre de pages de ce PDF n'a pas pu être lu.";
        // sent is written as 0 in the statement and takes no parameter: warning is number 9 and
        // bytes number 10.
        Statement q(db,
                    "INSERT INTO strategy_files (id, strategy_id, name, media_type, kind, size, "
                    "pages, added_at, "
                    "sent, warning, bytes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)");
        q.bind(1, f.id);
        q.bind(2, strategyId);
        q.bind(3, f.name);
        q.bind(4, f.mediaType);
        q.bind(5, f.kind);
        q.bind(6, f.size);
        // bind with an index alone stores NULL, which fileRow reads back as no page count.
        if (f.pages)
            q.bind(7, *f.pages);
        else
            q.bind(7);
        q.bind(8, f.addedAt);
        if (f.warning)
            q.bind(9, *f.warning);
        else
            q.bind(9);
        // The cast to int relies on the size check at the top, so kMaxFileBytes must stay within
        // the range of int.
        q.bind(10, bytes.data(), static_cast<int>(bytes.size()));
        q.exec();
        Statement u(db, "UPDATE strategies SET updated_at = ? WHERE id = ?");
        u.bind(1, nowMs);
        u.bind(2, strategyId);
        u.exec();
        return {AddFile::added, f};
    });
}

std::vector<FileRecord> filesIn(Database& db, const std::string& strategyId) {
    // The id settles the order of files added in the same millisecond.
    Statement q(db, std::string("SELECT ") + kFileColumns +
                        " FROM strategy_files WHERE strategy_id = ? ORDER BY added_at, id");
    q.bind(1, strategyId);
    std::vector<FileRecord> out;
    while (q.executeStep()) out.push_back(fileRow(q));
    return out;
}

std::optional<StoredFile> fileIn(Database& db, const std::string& strategyId,
                                 const std::string& fileId) {
    // Both ids must match, so a file of another strategy is not found.
    Statement q(db, std::string("SELECT ") + kFileColumns +
                        ", bytes FROM strategy_files WHERE id = ? AND strategy_id = ?");
    q.bind(1, fileId);
    q.bind(2, strategyId);
    if (!q.executeStep()) return std::nullopt;
    const auto blob = q.getColumn(9);
    // The blob's memory belongs to the statement, so it is copied before q goes away, with its
    // length because it may hold zero bytes.
    return StoredFile{fileRow(q), std::string(static_cast<const char*>(blob.getBlob()),
                                              static_cast<std::size_t>(blob.getBytes()))};
}

// Nothing means no live strategy; an empty list means a strategy without files.
std::optional<std::vector<FileRecord>> listFiles(store::Store& store, const std::string& userId,
                                                 const std::string& strategyId) {
    return store.read([&](Database& db) -> std::optional<std::vector<FileRecord>> {
        if (!liveStrategy(db, userId, strategyId)) return std::nullopt;
        return filesIn(db, strategyId);
    });
}

std::optional<StoredFile> readFile(store::Store& store, const std::string& userId,
                                   const std::string& strategyId, const std::string& fileId) {
    return store.read([&](Database& db) -> std::optional<StoredFile> {
        if (!liveStrategy(db, userId, strategyId)) return std::nullopt;
        return fileIn(db, strategyId, fileId);
    });
}

bool deleteFile(store::Store& store, const std::string& userId, const std::string& strategyId,
                const std::string& fileId) {
    return store.write([&](Database& db) {
        if (!liveStrategy(db, userId, strategyId)) return false;
        Statement q(db, "DELETE FROM strategy_files WHERE id = ? AND strategy_id = ?");
        q.bind(1, fileId);
        q.bind(2, strategyId);
        // exec gives the number of rows removed: 0 when the id is unknown or belongs to another
        // strategy.
        return q.exec() == 1;
    });
}

nlohmann::json fileLimitsJson() {
    return {{"maxFileBytes", kMaxFileBytes},
            {"maxTotalBytes", kMaxTotalBytes},
            {"accept", kAcceptedExtensions}};
}

nlohmann::json fileJson(const FileRecord& f) {
    // Absent pages and warning are written as null, so the keys are always there.
    return {{"id", f.id},
            {"name", f.name},
            {"mediaType", f.mediaType},
            {"kind", f.kind},
            {"size", f.size},
            {"pages", f.pages ? nlohmann::json(*f.pages) : nlohmann::json(nullptr)},
            {"addedAt", f.addedAt},
            {"sent", f.sent},
            {"warning", f.warning ? nlohmann::json(*f.warning) : nlohmann::json(nullptr)}};
}

}  // namespace tavro::rules

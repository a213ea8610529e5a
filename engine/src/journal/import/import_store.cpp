/*
 * Stores files sent for import in SQLite and turns a kept plan into journal entries, or takes them
 * back out. A stored file gathers its choices, document table and plan through separate updates
 * until commitImport writes its import_id, after which listFiles, deleteFile and keepPlan pass it
 * by. The commit and the undo share no memory: they meet through the import id, held in each
 * entry's links, in journal_import_values and in journal_imports. Neither opens a transaction
 * here, so their many writes stand or fall together only inside one held by the caller.
 */
#include "journal/import/import_store.h"

#include "journal/journal_history.h"
#include "journal/journal_ids.h"
#include "journal/journal_store.h"

namespace tavro::journal::import {

using nlohmann::json;

namespace {

// Written as the exact counterpart of documentFrom, key for key. That function reads through the
// const operator[], which needs the key to exist, so a key added to both must also be handled for
// rows stored before it.
json documentJson(const DocumentInfo& d) {
    return {{"kind", d.kind},       {"pages", d.pages ? json(*d.pages) : json(nullptr)},
            {"read", d.read},       {"checked", d.checked},
            {"blanked", d.blanked}, {"more", d.more},
            {"note", d.note},       {"model", d.model},
            {"costUsd", d.costUsd}};
}

DocumentInfo documentFrom(const json& j) {
    DocumentInfo d;
    d.kind = j["kind"];
    // `pages` is written as JSON null when unknown, and comes back as an empty optional rather
    // than 0.
    if (!j["pages"].is_null()) d.pages = j["pages"].get<int>();
    d.read = j["read"];
    d.checked = j["checked"];
    d.blanked = j["blanked"];
    d.more = j["more"];
    d.note = j["note"];
    d.model = j["model"];
    d.costUsd = j["costUsd"];
    return d;
}

// fromRow reads these by position, 0 for `id` to 13 for `import_id`, and findFile appends `bytes`
// as 14. Inserting or moving a column here means renumbering both.
constexpr const char* kColumns =
    "id, name, kind, source, created_ms, expires_ms, document, document_table, template_id, sheet, "
    "header_row, "
    "plan, plan_revision, import_id";

// Expects a row selected with kColumns and never fills `bytes`, which findFile adds itself. SQL
// NULL leaves the matching optional empty, so "not chosen yet" stays distinct from 0 or an empty
// string.
StoredFile fromRow(SQLite::Statement& q) {
    StoredFile f;
    f.id = q.getColumn(0).getString();
    f.name = q.getColumn(1).getString();
    f.kind = q.getColumn(2).getString();
    f.source = json::parse(q.getColumn(3).getString());
    f.createdMs = q.getColumn(4).getInt64();
    f.expiresMs = q.getColumn(5).getInt64();
    if (!q.getColumn(6).isNull())
        f.document = documentFrom(json::parse(q.getColumn(6).getString()));
    if (!q.getColumn(7).isNull()) {
        Sheet s;
        // saveDocument keeps only the rows, so the name is set here, the count is taken from the
        // rows, and the other Sheet fields return to their defaults.
        s.name = "Tableau lu";
        s.rows =
            json::parse(q.getColumn(7).getString()).get<std::vector<std::vector<std::string>>>();
        s.rowCount = static_cast<std::int64_t>(s.rows.size());
        f.documentTable = std::move(s);
    }
    if (!q.getColumn(8).isNull()) f.templateId = q.getColumn(8).getString();
    f.sheet = q.getColumn(9).getInt();
    if (!q.getColumn(10).isNull()) f.headerRow = q.getColumn(10).getInt();
    // Both SQL NULL and a stored JSON `null` end up as no plan, so a caller has one case to test.
    if (!q.getColumn(11).isNull())
        if (auto plan = json::parse(q.getColumn(11).getString()); !plan.is_null())
            f.plan = std::move(plan);
    f.revision = q.getColumn(12).getInt64();
    if (!q.getColumn(13).isNull()) f.importId = q.getColumn(13).getString();
    return f;
}

}  // namespace

// Any id already in `f` is replaced, so callers must go on with the returned copy. Choices, plan
// and import id are not inserted even if set in `f`; they start from the table's own defaults.
StoredFile addFile(SQLite::Database& db, const std::string& userId, StoredFile f) {
    f.id = newJournalId("jf_");
    SQLite::Statement q(db,
                        "INSERT INTO journal_import_files (id, user_id, name, kind, source, "
                        "created_ms, expires_ms, "
                        "bytes, document) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, f.id);
    q.bind(2, userId);
    q.bind(3, f.name);
    q.bind(4, f.kind);
    q.bind(5, f.source.dump());
    q.bind(6, f.createdMs);
    q.bind(7, f.expiresMs);
    q.bind(8, f.bytes.data(), static_cast<int>(f.bytes.size()));
    if (f.document)
        q.bind(9, documentJson(*f.document).dump());
    else
        q.bind(9);
    q.exec();
    return f;
}

std::optional<StoredFile> findFile(SQLite::Database& db, const std::string& userId,
                                   const std::string& id, bool withBytes) {
    // An id of the wrong form gives the same answer as an unknown one, without a query.
    if (!isJournalId("jf_", id)) return std::nullopt;
    // NULL stands in for the bytes when they are not wanted, so the row has the same number of
    // columns either way. The filter is on id and user alone: a file already imported is found
    // too, with `importId` set and its bytes emptied by the commit.
    SQLite::Statement q(db, std::string("SELECT ") + kColumns + (withBytes ? ", bytes" : ", NULL") +
                                " FROM journal_import_files WHERE id = ? AND user_id = ?");
    q.bind(1, id);
    q.bind(2, userId);
    if (!q.executeStep()) return std::nullopt;
    auto f = fromRow(q);
    if (withBytes) {
        const auto blob = q.getColumn(14);
        f.bytes.assign(static_cast<const char*>(blob.getBlob()),
                       static_cast<std::size_t>(blob.getBytes()));
    }
    return f;
}

std::vector<StoredFile> listFiles(SQLite::Database& db, const std::string& userId) {
    // Newest first, with the id breaking ties so that files created in the same millisecond keep a
    // stable order.
    SQLite::Statement q(db, std::string("SELECT ") + kColumns +
                                " FROM journal_import_files WHERE user_id = ? AND import_id IS "
                                "NULL ORDER BY created_ms DESC, id");
    q.bind(1, userId);
    std::vector<StoredFile> out;
    while (q.executeStep()) out.push_back(fromRow(q));
    return out;
}

// Replaces all three choices at once: an empty optional writes NULL over an earlier value, it does
// not keep it. The row is matched by id alone, so the caller must already know that the file
// belongs to the user.
void saveChoices(SQLite::Database& db, const std::string& id,
                 const std::optional<std::string>& templateId, int sheet,
                 std::optional<int> headerRow) {
    SQLite::Statement q(
        db,
        "UPDATE journal_import_files SET template_id = ?, sheet = ?, header_row = ? WHERE id = ?");
    if (templateId)
        q.bind(1, *templateId);
    else
        q.bind(1);
    q.bind(2, sheet);
    if (headerRow)
        q.bind(3, *headerRow);
    else
        q.bind(3);
    q.bind(4, id);
    q.exec();
}

void saveDocument(SQLite::Database& db, const std::string& id, const DocumentInfo& info,
                  const Sheet& table) {
    // `sheet` goes back to 0 because the table read from a document is a single sheet, and an
    // index chosen earlier could point past it.
    SQLite::Statement q(
        db,
        "UPDATE journal_import_files SET document = ?, document_table = ?, sheet = 0 WHERE id = ?");
    q.bind(1, documentJson(info).dump());
    q.bind(2, json(table.rows).dump());
    q.bind(3, id);
    q.exec();
}

// False covers an unknown id, another user's file and a file already imported, without telling
// them apart.
bool deleteFile(SQLite::Database& db, const std::string& userId, const std::string& id) {
    SQLite::Statement q(
        db, "DELETE FROM journal_import_files WHERE id = ? AND user_id = ? AND import_id IS NULL");
    q.bind(1, id);
    q.bind(2, userId);
    return q.exec() > 0;
}

void purgeExpiredFiles(SQLite::Database& db, std::int64_t nowMs) {
    // Covers all users, and imported files as well as waiting ones. A file whose expiry equals
    // `nowMs` is already expired.
    SQLite::Statement q(db, "DELETE FROM journal_import_files WHERE expires_ms <= ?");
    q.bind(1, nowMs);
    q.exec();
}

bool keepPlan(SQLite::Database& db, const std::string& id, const json& plan,
              std::int64_t revision) {
    // The revision test sits inside the UPDATE, so nothing can change between comparing and
    // writing. With revision 4 kept, 5 is stored while 4 and 3 return false; an unknown or already
    // imported file returns false too.
    SQLite::Statement q(db,
                        "UPDATE journal_import_files SET plan = ?, plan_revision = ? WHERE id = ? "
                        "AND plan_revision < ? "
                        "AND import_id IS NULL");
    q.bind(1, plan.dump());
    q.bind(2, revision);
    q.bind(3, id);
    q.bind(4, revision);
    return q.exec() > 0;
}

json importRecordJson(SQLite::Database& db, const std::string& userId,
                      const std::string& importId) {
    // Goes through the user's whole list so that the record has the same shape as listImports
    // gives; an id not in it yields JSON null.
    for (const auto& r : listImports(db, userId))
        if (r["id"] == importId) return r;
    return nullptr;
}

Committed commitImport(SQLite::Database& db, const std::string& userId, const StoredFile& file,
                       const TableView& table, const ImportPlan& plan, std::int64_t nowMs) {
    // A first pass names the new category values; once made, the second pass finds them as the
    // category's own and gives the entries.
    auto shape = loadShape(db, userId);
    const auto first = checkPlan(table, plan, shape, false, 0);
    // Grouped so that addCategoryValues runs once per category with all its new values, in the
    // order the first pass named them.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> byCategory;
    for (const auto& v : first.newValues) byCategory[v.categoryId].push_back({v.label, v.color});
    for (const auto& [categoryId, values] : byCategory)
        addCategoryValues(db, userId, categoryId, values, nowMs);
    // The earlier shape predates the values just added. This fresh one serves the second check,
    // createEntry and the search by label below.
    shape = loadShape(db, userId);
    auto made = checkPlan(table, plan, shape, true, 0);
    const auto importId = newJournalId("ji_");
    const auto batch = newHistoryBatchId();
    // Tens of thousands of rows in one transaction: a page cache that holds them keeps SQLite
    // from spilling dirty pages to the log mid-way; the connection's own size comes back after.
    const auto cache = db.execAndGet("PRAGMA cache_size").getInt64();
    // A negative cache_size counts KiB rather than pages: 262144 KiB is 256 MiB.
    db.exec("PRAGMA cache_size = -262144");
    // A destructor puts the size back on a normal return and on an exception alike. It swallows
    // its own errors because one escaping during unwinding would end the process.
    struct Restore {
        SQLite::Database& db;
        std::int64_t size;
        ~Restore() {
            try {
                db.exec("PRAGMA cache_size = " + std::to_string(size));
            } catch (...) {
            }
        }
    } restore{db, cache};
    std::int64_t created = 0;
    for (auto& row : made.entries) {
        if (!row.ready) continue;
        // Must be set before createEntry: undoImport finds the entries by the import id in their
        // links.
        row.input.importId = importId;
        createEntry(db, userId, shape, row.input, "file_import", nowMs, batch);
        ++created;
    }
    // The values made are those the first pass named, found by label in the fresh shape.
    std::vector<NewValue> newValues;
    for (const auto& v : first.newValues) {
        const auto* c = shape.category(v.categoryId);
        if (!c) continue;
        // Searched from the end, so if two values share a label the later one is taken: for A, B,
        // A, looking for A gives the third.
        for (auto it = c->values.rbegin(); it != c->values.rend(); ++it)
            if (it->label == v.label) {
                auto nv = v;
                nv.valueId = it->id;
                newValues.push_back(nv);
                // These rows tell undoImport which values came with the import. OR IGNORE lets a
                // pair that is already there pass without failing the commit.
                SQLite::Statement ins(db,
                                      "INSERT OR IGNORE INTO journal_import_values (import_id, "
                                      "value_id) VALUES (?, ?)");
                ins.bind(1, importId);
                ins.bind(2, it->id);
                ins.exec();
                break;
            }
    }
    // Written after the loop because it stores the number of entries really created, which can be
    // lower than the number of rows.
    SQLite::Statement rec(
        db,
        "INSERT INTO journal_imports (id, user_id, kind, created_ms, label, entries, undoable) "
        "VALUES (?, ?, 'file', ?, ?, ?, 1)");
    rec.bind(1, importId);
    rec.bind(2, userId);
    rec.bind(3, nowMs);
    rec.bind(4, file.name);
    rec.bind(5, created);
    rec.exec();
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .actor = "import",
                  .label = "Import de fichier",
                  .action = "import",
                  .targetKind = "import",
                  .targetId = importId,
                  .batchId = batch,
                  .summary = "Import de « " + file.name + " » : " + std::to_string(created) +
                             (created > 1 ? " entrées" : " entrée") + " en brouillon.",
                  .changes = {},
                  .undoable = false});
    // The row stays, without its content, and carries the import id; that id is what closes it to
    // a new plan or to deleteFile. purgeExpiredFiles still removes it once its time is up.
    SQLite::Statement done(
        db, "UPDATE journal_import_files SET import_id = ?, bytes = x'' WHERE id = ?");
    done.bind(1, importId);
    done.bind(2, file.id);
    done.exec();
    Committed out;
    out.record = importRecordJson(db, userId, importId);
    out.created = created;
    out.skipped = made.skipped;
    out.problemCount = made.problemCount;
    out.problems = made.problems;
    out.newValues = newValues;
    return out;
}

UndoOutcome undoImport(SQLite::Database& db, const std::string& userId, const std::string& importId,
                       std::int64_t nowMs) {
    SQLite::Statement q(
        db, "SELECT undoable, undone, label FROM journal_imports WHERE id = ? AND user_id = ?");
    q.bind(1, importId);
    q.bind(2, userId);
    if (!q.executeStep()) return {Undo::unknown, nullptr};
    // Tested before `undoable` because an undo clears that flag as well: the other way round, a
    // second undo would answer `frozen` instead of `already`.
    if (q.getColumn(1).getInt() != 0) return {Undo::already, nullptr};
    if (q.getColumn(0).getInt() == 0) return {Undo::frozen, nullptr};
    const auto label = q.getColumn(2).getString();
    // The ids are all collected first, so that the query is finished before the loop below starts
    // changing the table it reads.
    std::vector<std::string> ids;
    SQLite::Statement entries(db,
                              "SELECT id FROM journal_entries WHERE user_id = ? AND "
                              "json_extract(links, '$.importId') = ?");
    entries.bind(1, userId);
    entries.bind(2, importId);
    while (entries.executeStep()) ids.push_back(entries.getColumn(0).getString());
    // Through the journal's own trash and purge, so each entry's history says where it went.
    for (const auto& id : ids) {
        trashEntry(db, userId, id, nowMs);
        purgeEntry(db, userId, id, nowMs);
    }
    // The values the import added go too, unless another entry (trash included) carries one.
    SQLite::Statement values(
        db,
        "DELETE FROM journal_category_values WHERE id IN (SELECT value_id FROM "
        "journal_import_values WHERE import_id = ?) AND NOT EXISTS (SELECT 1 FROM "
        "journal_entry_values v WHERE v.category_id IS NOT NULL AND v.txt = "
        "journal_category_values.id)");
    // Runs after the purge, since the NOT EXISTS test must see only the entries that remain.
    values.bind(1, importId);
    values.exec();
    SQLite::Statement mark(db, "UPDATE journal_imports SET undone = 1, undoable = 0 WHERE id = ?");
    mark.bind(1, importId);
    mark.exec();
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .actor = "user",
                  .label = "Toi",
                  .action = "undo",
                  .targetKind = "import",
                  .targetId = importId,
                  .batchId = std::nullopt,
                  .summary = "Import de « " + label + " » annulé : " + std::to_string(ids.size()) +
                             (ids.size() > 1 ? " entrées retirées." : " entrée retirée."),
                  .changes = {},
                  .undoable = false});
    // Read again after the update, so the record returned reflects the undo.
    return {Undo::undone, importRecordJson(db, userId, importId)};
}

}  // namespace tavro::journal::import

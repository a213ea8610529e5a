/*
 * Reads and writes the journal's rows in SQLite and hands them back as plain structs. loadShape
 * copies a user's templates, versions and categories into memory, and the entry functions that
 * need field definitions take that copy as an argument. createEntry and updateEntry run the values
 * through deriveEntry, write the entry row, then have writeIndex rebuild the rows that filters and
 * searches read. User changes to entries, views, categories and settings are recorded through
 * writeHistory with their old and new values. No function here opens a transaction, so several
 * calls stand or fall together only if the caller wraps them in one.
 */
#include "journal/journal_store.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <set>

#include "http/error.h"
#include "journal/journal_catalogue.h"
#include "journal/journal_ids.h"
#include "journal/journal_records.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// Binds the value, or NULL when there is none: SQLiteCpp's bind with an index alone sets NULL.
// Statement parameters count from 1, while the result columns that optText reads count from 0.
void bindOpt(SQLite::Statement& q, int i, const std::optional<std::string>& v) {
    if (v)
        q.bind(i, *v);
    else
        q.bind(i);
}
void bindOpt(SQLite::Statement& q, int i, const std::optional<double>& v) {
    if (v)
        q.bind(i, *v);
    else
        q.bind(i);
}
void bindOpt(SQLite::Statement& q, int i, const std::optional<std::int64_t>& v) {
    if (v)
        q.bind(i, *v);
    else
        q.bind(i);
}
std::optional<std::string> optText(SQLite::Statement& q, int i) {
    return q.getColumn(i).isNull() ? std::nullopt : std::optional(q.getColumn(i).getString());
}


// The order of this list is a contract. entryFromRow reads the columns by position, and
// createEntry lines up its placeholders with them, so a column added or moved here must change in
// both. The owner, is_trade and the two strategy columns are left out because JournalEntry isn't
// filled from them; createEntry appends them on its own.
constexpr const char* kEntryColumns =
    "id, template_id, template_version, event_ms, created_ms, updated_ms, status, "
    "status_before_trash, deleted_ms, source, entry_values, tags, attachments, links, title, r, "
    "r_net, result_pct, duration_ms, modified_after_import";

// Builds an entry from a row selected with kEntryColumns, on which the statement must already be
// standing. The lists and values are stored as JSON text, and json::parse throws on text that
// isn't valid JSON.
JournalEntry entryFromRow(SQLite::Statement& q) {
    JournalEntry e;
    e.id = q.getColumn(0).getString();
    e.templateId = q.getColumn(1).getString();
    e.templateVersion = q.getColumn(2).getInt();
    e.eventMs = q.getColumn(3).getInt64();
    e.createdMs = q.getColumn(4).getInt64();
    e.updatedMs = q.getColumn(5).getInt64();
    e.status = q.getColumn(6).getString();
    e.statusBeforeTrash = optText(q, 7);
    if (!q.getColumn(8).isNull()) e.deletedMs = q.getColumn(8).getInt64();
    e.source = q.getColumn(9).getString();
    e.values = json::parse(q.getColumn(10).getString());
    e.tags = json::parse(q.getColumn(11).getString()).get<std::vector<std::string>>();
    e.attachments = json::parse(q.getColumn(12).getString()).get<std::vector<std::string>>();
    e.links = json::parse(q.getColumn(13).getString());
    e.title = q.getColumn(14).getString();
    // The four figures are optional: a NULL column leaves the member empty, which keeps "could not
    // be computed" apart from a result of 0.
    if (!q.getColumn(15).isNull()) e.computed.r = q.getColumn(15).getDouble();
    if (!q.getColumn(16).isNull()) e.computed.rNet = q.getColumn(16).getDouble();
    if (!q.getColumn(17).isNull()) e.computed.resultPct = q.getColumn(17).getDouble();
    if (!q.getColumn(18).isNull()) e.computed.durationMs = q.getColumn(18).getInt64();
    e.modifiedAfterImport = q.getColumn(19).getInt() != 0;
    return e;
}

// Every key is present from the start with null. historyView reads links through a const
// reference, where nlohmann's operator[] requires the key to exist.
json emptyLinks() {
    return {{"strategy", nullptr},
            {"importId", nullptr},
            {"exchange", nullptr},
            {"aiDecisionId", nullptr},
            {"aiReason", nullptr}};
}

// An entry without a strategy gives null, and a link without a version keeps the key with null, so
// entryInputOf can tell the two cases apart when it reads the link back.
json strategyLinkJson(const std::optional<StrategyLink>& s) {
    if (!s) return nullptr;
    return {{"strategyId", s->strategyId}, {"version", s->version ? json(*s->version) : json(nullptr)}};
}

// What history compares of an entry.
json historyView(const JournalEntry& e) {
    // The title and the computed figures are left out because they are derived from the rest, and
    // of the links only the strategy is compared, the one link updateEntry can change. What is
    // missing here never shows up as a change in an entry's history.
    return {{"eventMs", e.eventMs},   {"values", e.values},
            {"tags", e.tags},         {"status", e.status},
            {"attachments", e.attachments}, {"links", {{"strategy", e.links["strategy"]}}}};
}

// Replaces everything that is indexed for an entry: its value rows, search text and tags. The old
// value and tag rows are deleted first, since a field or tag that was removed would otherwise keep
// matching filters. The entry row must exist before the call, because all three tables refer to it
// by foreign key.
void writeIndex(SQLite::Database& db, const std::string& entryId, const DerivedEntry& d,
                const std::vector<std::string>& tags) {
    SQLite::Statement del(db, "DELETE FROM journal_entry_values WHERE entry_id = ?");
    del.bind(1, entryId);
    del.exec();
    SQLite::Statement delTags(db, "DELETE FROM journal_entry_tags WHERE entry_id = ?");
    delTags.bind(1, entryId);
    delTags.exec();
    SQLite::Statement ins(db,
                          "INSERT INTO journal_entry_values (entry_id, field_id, category_id, num, "
                          "txt) VALUES (?, ?, ?, ?, ?)");
    for (const auto& row : d.index) {
        ins.bind(1, entryId);
        ins.bind(2, row.fieldId);
        // reset keeps the previous bindings, so each row binds all five parameters. The NULL that
        // bindOpt sets for an absent value stops the number or text of the row before from
        // carrying over.
        bindOpt(ins, 3, row.categoryId);
        bindOpt(ins, 4, row.num);
        bindOpt(ins, 5, row.txt);
        ins.exec();
        ins.reset();
    }
    SQLite::Statement search(db, "INSERT OR REPLACE INTO journal_entry_search (entry_id, text) VALUES (?, ?)");
    search.bind(1, entryId);
    search.bind(2, d.searchText);
    search.exec();
    // Tags are indexed in folded form, while the entry's own tags column keeps them as written.
    // Two tags that fold to the same text meet the primary key on entry and tag, and OR IGNORE
    // keeps one row in place of failing.
    SQLite::Statement tag(db, "INSERT OR IGNORE INTO journal_entry_tags (entry_id, tag) VALUES (?, ?)");
    for (const auto& t : tags) {
        tag.bind(1, entryId);
        tag.bind(2, foldCase(t));
        tag.exec();
        tag.reset();
    }
}

// Writes the status together with the two trash columns, so an empty before or deleted clears its
// column. The update goes by id alone; callers get the entry through readEntry first, which ties
// it to the user.
void setStatus(SQLite::Database& db, const std::string& id, const std::string& status,
               const std::optional<std::string>& before, const std::optional<std::int64_t>& deleted,
               std::int64_t nowMs) {
    SQLite::Statement q(db,
                        "UPDATE journal_entries SET status = ?, status_before_trash = ?, "
                        "deleted_ms = ?, updated_ms = ? WHERE id = ?");
    q.bind(1, status);
    bindOpt(q, 2, before);
    bindOpt(q, 3, deleted);
    q.bind(4, nowMs);
    q.bind(5, id);
    q.exec();
}

std::string inQuotes(const std::string& title) { return "« " + title + " »"; }

// The captures an entry holds: its joined ones and those of its image fields.
std::vector<std::string> capturesOf(const JournalEntry& e) {
    // Looks through every value that is a list for strings with the form of an attachment id,
    // without asking for the field's type. An id that is both joined and held in a field appears
    // twice in the result.
    std::vector<std::string> out = e.attachments;
    for (const auto& [k, v] : e.values.items())
        if (v.is_array())
            for (const auto& item : v)
                if (item.is_string() && isJournalId("ja_", item.get<std::string>())) out.push_back(item);
    return out;
}

// Erases those of `ids` that no entry of the user holds any more (trash included). An id is 19
// characters that occur nowhere else, so a text search of the stored lists is exact.
void dropOrphanCaptures(SQLite::Database& db, const std::string& userId, const std::vector<std::string>& ids) {
    // ?2 stands in both searches and is bound once. The query sees the entries as they are now, so
    // it must run after the entry that held the captures is deleted; before that, the entry itself
    // would count as a user and nothing would be erased.
    SQLite::Statement used(db,
                           "SELECT 1 FROM journal_entries WHERE user_id = ?1 AND (instr(attachments, ?2) > 0 "
                           "OR instr(entry_values, ?2) > 0) LIMIT 1");
    SQLite::Statement del(db, "DELETE FROM journal_attachments WHERE id = ? AND user_id = ?");
    for (const auto& id : ids) {
        used.bind(1, userId);
        used.bind(2, id);
        const bool stillUsed = used.executeStep();
        // The statement is reset before the early continue, as a stepped statement can't take new
        // bindings until it is reset.
        used.reset();
        if (stillUsed) continue;
        del.bind(1, id);
        del.bind(2, userId);
        del.exec();
        del.reset();
    }
}

}  // namespace

// Loads the user's templates, versions, categories and category values into one in-memory copy.
// Pointers from the shape's lookups lead into this copy, and later writes to the database don't
// reach it, so load it again after changing a template or category.
JournalShape loadShape(SQLite::Database& db, const std::string& userId) {
    JournalShape s;
    // Starters made in one call share the same created_ms, so rowid breaks the tie and keeps them
    // in the order they were inserted.
    SQLite::Statement t(db,
                        "SELECT id, name, archived, latest_version, starter, created_ms, updated_ms "
                        "FROM journal_templates WHERE user_id = ? ORDER BY created_ms, rowid");
    t.bind(1, userId);
    while (t.executeStep()) {
        JournalTemplate tpl;
        tpl.id = t.getColumn(0).getString();
        tpl.name = t.getColumn(1).getString();
        tpl.archived = t.getColumn(2).getInt() != 0;
        tpl.latestVersion = t.getColumn(3).getInt();
        tpl.starter = optText(t, 4);
        tpl.createdMs = t.getColumn(5).getInt64();
        tpl.updatedMs = t.getColumn(6).getInt64();
        s.templates.push_back(std::move(tpl));
    }
    // Sorted by template and then by ascending version. anyField and the template route walk this
    // list backwards and rely on that order to meet the newest version first.
    SQLite::Statement v(db,
                        "SELECT v.template_id, v.version, v.name, v.fields, v.card_fields, "
                        "v.is_trade, v.created_ms, v.change_note FROM journal_template_versions v "
                        "JOIN journal_templates t ON t.id = v.template_id WHERE t.user_id = ? "
                        "ORDER BY v.template_id, v.version");
    v.bind(1, userId);
    while (v.executeStep()) {
        TemplateVersion tv;
        tv.templateId = v.getColumn(0).getString();
        tv.version = v.getColumn(1).getInt();
        tv.name = v.getColumn(2).getString();
        tv.fields = fieldsFromStored(json::parse(v.getColumn(3).getString()));
        tv.cardFields = json::parse(v.getColumn(4).getString()).get<std::vector<std::string>>();
        tv.isTrade = v.getColumn(5).getInt() != 0;
        tv.createdMs = v.getColumn(6).getInt64();
        tv.changeNote = optText(v, 7);
        s.versions.push_back(std::move(tv));
    }
    // Runs once all the versions are loaded, since it searches them. latest is a copy, and it
    // stays empty when no row has the number in latest_version.
    for (auto& tpl : s.templates)
        if (const auto* latest = s.version(tpl.id, tpl.latestVersion)) tpl.latest = *latest;
    SQLite::Statement c(db,
                        "SELECT id, name, archived, created_ms, updated_ms FROM journal_categories "
                        "WHERE user_id = ? ORDER BY created_ms, rowid");
    c.bind(1, userId);
    while (c.executeStep()) {
        JournalCategory cat;
        cat.id = c.getColumn(0).getString();
        cat.name = c.getColumn(1).getString();
        cat.archived = c.getColumn(2).getInt() != 0;
        cat.createdMs = c.getColumn(3).getInt64();
        cat.updatedMs = c.getColumn(4).getInt64();
        s.categories.push_back(std::move(cat));
    }
    // Rows arrive by category and then by position, so each category's values end up in display
    // order. They are matched to the categories already loaded by id.
    SQLite::Statement cv(db,
                         "SELECT v.category_id, v.id, v.label, v.color, v.archived, v.merged_into "
                         "FROM journal_category_values v JOIN journal_categories c ON c.id = "
                         "v.category_id WHERE c.user_id = ? ORDER BY v.category_id, v.position");
    cv.bind(1, userId);
    while (cv.executeStep()) {
        const auto catId = cv.getColumn(0).getString();
        for (auto& cat : s.categories)
            if (cat.id == catId)
                cat.values.push_back({cv.getColumn(1).getString(), cv.getColumn(2).getString(),
                                      cv.getColumn(3).getString(), cv.getColumn(4).getInt() != 0,
                                      optText(cv, 5)});
    }
    return s;
}

// Inserts a category and its creation record, and passes any values on to addCategoryValues. With
// a batchId, the record joins the others of a larger action, as when starters are created. The
// record lists the name alone, not the values.
JournalCategory createCategory(SQLite::Database& db, const std::string& userId,
                               const std::string& name,
                               const std::vector<std::pair<std::string, std::string>>& values,
                               std::int64_t nowMs, const std::optional<std::string>& batchId) {
    JournalCategory c{newJournalId("jc_"), name, false, nowMs, nowMs, {}};
    SQLite::Statement q(db,
                        "INSERT INTO journal_categories (id, user_id, name, created_ms, updated_ms) "
                        "VALUES (?, ?, ?, ?, ?)");
    q.bind(1, c.id);
    q.bind(2, userId);
    q.bind(3, name);
    q.bind(4, nowMs);
    q.bind(5, nowMs);
    q.exec();
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "create",
                  .targetKind = "category",
                  .targetId = c.id,
                  .batchId = batchId,
                  .summary = "Catégorie " + inQuotes(name) + " créée.",
                  .changes = {{"name", nullptr, name}}});
    // With values, the result is the category read back from the database, now holding the new
    // ids; without any, the local struct already matches the row.
    if (!values.empty()) return addCategoryValues(db, userId, c.id, values, nowMs);
    return c;
}

// Appends values to a category of this user and returns the category read back with them. It
// writes no history itself, so a caller that wants the change recorded has to do it.
JournalCategory addCategoryValues(SQLite::Database& db, const std::string& userId,
                                  const std::string& categoryId,
                                  const std::vector<std::pair<std::string, std::string>>& values,
                                  std::int64_t nowMs) {
    // The subquery runs for each insert, so positions go on from the highest one: after 3 come 4
    // and 5, and an empty category starts at 1. ?2 uses the category id again, and SQLite numbers
    // the next plain ? one above the highest so far, which makes label 3 and color 4.
    SQLite::Statement ins(db,
                          "INSERT INTO journal_category_values (id, category_id, position, label, "
                          "color) VALUES (?, ?, (SELECT COALESCE(MAX(position), 0) + 1 FROM "
                          "journal_category_values WHERE category_id = ?2), ?, ?)");
    for (const auto& [label, color] : values) {
        ins.bind(1, newJournalId("jv_"));
        ins.bind(2, categoryId);
        ins.bind(3, label);
        ins.bind(4, color);
        ins.exec();
        ins.reset();
    }
    SQLite::Statement touch(db, "UPDATE journal_categories SET updated_ms = ? WHERE id = ?");
    touch.bind(1, nowMs);
    touch.bind(2, categoryId);
    touch.exec();
    // The category is looked up in the user's own shape, so an id that is unknown or belongs to
    // someone else ends in the logic_error below, after the inserts have run.
    const auto shape = loadShape(db, userId);
    const auto* c = shape.category(categoryId);
    if (!c) throw std::logic_error("journal: no category " + categoryId);
    return *c;
}

// Creates the chosen starter templates, each with its first version, and any category they need
// that the user doesn't have by name. All choices are checked before the first write, and the 422
// lists every problem at once. Templates come out in the catalogue's order, not that of
// starterIds.
StartersMade createStarters(SQLite::Database& db, const std::string& userId,
                            const std::vector<std::string>& starterIds, std::int64_t nowMs) {
    std::vector<http::Issue> issues;
    std::set<std::string> chosen;
    // The issue path carries the position: for "trade", "trade" the first is accepted, the second
    // fails to enter the set and is reported as starterIds.1. An empty list is an error as well.
    for (std::size_t i = 0; i < starterIds.size(); ++i) {
        if (!isStarter(starterIds[i]))
            issues.push_back({"starterIds." + std::to_string(i), "Ce modèle de départ n'existe pas."});
        else if (!chosen.insert(starterIds[i]).second)
            issues.push_back({"starterIds." + std::to_string(i), "Ce modèle est déjà choisi."});
    }
    if (starterIds.empty()) issues.push_back({"starterIds", "Choisis au moins un modèle."});
    if (!issues.empty()) throw http::HttpError(422, "Le choix des modèles ne convient pas.", issues);

    StartersMade made;
    // One batch id is shared by the records of all the templates and categories made here, which
    // ties them together in the history as one action.
    made.batchId = newHistoryBatchId();
    auto shape = loadShape(db, userId);
    for (const auto& starter : starters()) {
        if (!chosen.contains(starter.id)) continue;
        TemplateVersion v;
        v.templateId = newJournalId("jt_");
        v.name = starter.name;
        v.createdMs = nowMs;
        std::set<std::string> ids;
        for (const auto& sf : starter.fields) {
            TemplateField f;
            // Draws again until the id is new within this version. Entry values are keyed by field
            // id, so two fields with the same id would share one value.
            do f.id = newFieldId();
            while (!ids.insert(f.id).second);
            f.label = sf.label;
            f.type = sf.type;
            f.role = sf.role;
            f.help = sf.help;
            f.formula = sf.formula;
            // options is set only when the starter lists some, so a field without choices has none
            // at all, not an empty list.
            if (!sf.options.empty()) {
                f.options.emplace();
                for (const auto& [id, label] : sf.options) f.options->push_back({id, label});
            }
            if (sf.category) {
                // Starters share a category of the same name rather than making two.
                const JournalCategory* existing = nullptr;
                for (const auto& c : shape.categories)
                    if (c.name == *sf.category) existing = &c;
                if (!existing) {
                    made.categories.push_back(
                        createCategory(db, userId, *sf.category, {}, nowMs, made.batchId));
                    // Added to the local shape as well, so the next field or starter that names
                    // this category finds it. The pointer is taken after push_back, because
                    // growing the vector can move its elements and leave an earlier pointer
                    // dangling.
                    shape.categories.push_back(made.categories.back());
                    existing = &shape.categories.back();
                }
                f.categoryId = existing->id;
            }
            // The id is copied to the card before the field is moved into the version; after the
            // move f.id can no longer be relied on.
            if (sf.card) v.cardFields.push_back(f.id);
            v.fields.push_back(std::move(f));
        }
        // A version counts as a trade when it has a field for each of the side, the entry price
        // and the exit price. All three are needed; one missing makes it an ordinary template.
        v.isTrade = v.withRole("side") && v.withRole("entry_price") && v.withRole("exit_price");
        // The template row goes in before its version, which refers to it by foreign key. Both
        // statements write version 1 as a literal, matching the 1 in the struct built below.
        SQLite::Statement t(db,
                            "INSERT INTO journal_templates (id, user_id, name, latest_version, "
                            "starter, created_ms, updated_ms) VALUES (?, ?, ?, 1, ?, ?, ?)");
        t.bind(1, v.templateId);
        t.bind(2, userId);
        t.bind(3, v.name);
        t.bind(4, starter.id);
        t.bind(5, nowMs);
        t.bind(6, nowMs);
        t.exec();
        SQLite::Statement q(db,
                            "INSERT INTO journal_template_versions (template_id, version, name, "
                            "fields, card_fields, is_trade, created_ms, change_note) VALUES (?, 1, "
                            "?, ?, ?, ?, ?, NULL)");
        q.bind(1, v.templateId);
        q.bind(2, v.name);
        q.bind(3, fieldsJson(v.fields).dump());
        q.bind(4, json(v.cardFields).dump());
        q.bind(5, v.isTrade ? 1 : 0);
        q.bind(6, nowMs);
        q.exec();
        writeHistory(db, userId,
                     {.atMs = nowMs,
                      .action = "create",
                      .targetKind = "template",
                      .targetId = v.templateId,
                      .batchId = made.batchId,
                      .summary = "Modèle " + inQuotes(v.name) + " créé depuis les modèles de départ.",
                      .changes = {{"name", nullptr, v.name},
                                  {"fields", nullptr, fieldsJson(v.fields)},
                                  {"cardFields", nullptr, v.cardFields}}});
        JournalTemplate tpl{v.templateId, v.name, false, 1, starter.id, nowMs, nowMs, v};
        made.templates.push_back(tpl);
    }
    return made;
}

// Bundles two checks of ownership, the first for attachments and the second for strategies. They
// keep a reference to the database but their own copy of the user id, so the result must not
// outlive db.
OwnedLookup ownedLookup(SQLite::Database& db, const std::string& userId) {
    return {[&db, userId](const std::string& id) {
                // A text without the form of an attachment id is refused without a query.
                if (!isJournalId("ja_", id)) return false;
                SQLite::Statement q(db, "SELECT 1 FROM journal_attachments WHERE id = ? AND user_id = ?");
                q.bind(1, id);
                q.bind(2, userId);
                return q.executeStep();
            },
            [&db, userId](const std::string& id) {
                // The strategy's deleted_at isn't looked at, so one the user has deleted still
                // counts as owned.
                SQLite::Statement q(db, "SELECT 1 FROM strategies WHERE id = ? AND user_id = ?");
                q.bind(1, id);
                q.bind(2, userId);
                return q.executeStep();
            }};
}

EntryCounts countEntries(SQLite::Database& db, const std::string& userId) {
    // A comparison is 0 or 1 in SQLite, so SUM counts the rows where it holds; over no rows SUM is
    // NULL, which COALESCE turns into 0. The first count includes drafts: 5 saved, 2 drafts and 1
    // in the trash give 7, 2 and 1.
    SQLite::Statement q(db,
                        "SELECT COALESCE(SUM(status <> 'deleted'), 0), COALESCE(SUM(status = "
                        "'draft'), 0), COALESCE(SUM(status = 'deleted'), 0) FROM journal_entries "
                        "WHERE user_id = ?");
    q.bind(1, userId);
    q.executeStep();
    return {q.getColumn(0).getInt64(), q.getColumn(1).getInt64(), q.getColumn(2).getInt64()};
}

// Derives, stores, indexes and records a new entry. The shape must hold the template version named
// in the input, or the call throws before writing anything. The input's values, tags and status
// are stored as given, so checks on them belong to the caller.
JournalEntry createEntry(SQLite::Database& db, const std::string& userId, const JournalShape& shape,
                         const EntryInput& in, const std::string& source, std::int64_t nowMs,
                         const std::optional<std::string>& batchId) {
    const auto* version = shape.version(in.templateId, in.templateVersion);
    if (!version) throw std::logic_error("journal: entry without its template version");
    // The computed figures, title, index rows, search text and trade flag all come from this one
    // result, so the row and its index describe the same values.
    const auto d = deriveEntry(*version, shape, in.values, in.tags, in.strategy);
    JournalEntry e;
    e.id = newJournalId("je_");
    e.templateId = in.templateId;
    e.templateVersion = in.templateVersion;
    e.eventMs = in.eventMs;
    e.createdMs = e.updatedMs = nowMs;
    e.status = in.status;
    e.source = source;
    e.values = in.values;
    e.computed = d.computed;
    e.tags = in.tags;
    e.attachments = in.attachments;
    e.links = emptyLinks();
    e.links["strategy"] = strategyLinkJson(in.strategy);
    if (in.importId) e.links["importId"] = *in.importId;
    e.title = d.title;
    // The placeholders follow kEntryColumns with three gaps: the two trash columns are literal
    // NULLs and modified_after_import is a literal 0. Source is therefore parameter 8 although it
    // is the tenth column, and the four added columns are 18 to 21.
    SQLite::Statement q(db, std::string("INSERT INTO journal_entries (") + kEntryColumns +
                                ", user_id, is_trade, strategy_id, strategy_version) "
                                "VALUES (?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, 0, ?, ?, ?, ?)");
    q.bind(1, e.id);
    q.bind(2, e.templateId);
    q.bind(3, e.templateVersion);
    q.bind(4, e.eventMs);
    q.bind(5, e.createdMs);
    q.bind(6, e.updatedMs);
    q.bind(7, e.status);
    q.bind(8, e.source);
    q.bind(9, e.values.dump());
    q.bind(10, json(e.tags).dump());
    q.bind(11, json(e.attachments).dump());
    q.bind(12, e.links.dump());
    q.bind(13, e.title);
    bindOpt(q, 14, d.computed.r);
    bindOpt(q, 15, d.computed.rNet);
    bindOpt(q, 16, d.computed.resultPct);
    bindOpt(q, 17, d.computed.durationMs);
    q.bind(18, userId);
    q.bind(19, d.isTrade ? 1 : 0);
    bindOpt(q, 20, d.strategy ? std::optional(d.strategy->strategyId) : std::nullopt);
    // The version is widened to 64 bits because bindOpt has no overload for an optional int.
    bindOpt(q, 21, d.strategy && d.strategy->version
                       ? std::optional<std::int64_t>(*d.strategy->version)
                       : std::nullopt);
    q.exec();
    writeIndex(db, e.id, d, e.tags);
    std::vector<HistoryChange> changes;
    // Comparing with an empty object makes the whole starting state of the entry appear in the
    // history as changes.
    for (auto& c : diffPaths(json::object(), historyView(e))) changes.push_back(std::move(c));
    // Entries with the source "manual" or "quick" are recorded as the user's doing; any other
    // source is recorded as made by code, under the label Tavro.
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .actor = source == "manual" || source == "quick" ? "user" : "code",
                  .label = source == "manual" || source == "quick" ? "Toi" : "Tavro",
                  .action = "create",
                  .targetKind = "entry",
                  .targetId = e.id,
                  .batchId = batchId,
                  .summary = "Entrée " + inQuotes(e.title) + " créée.",
                  .changes = changes});
    return e;
}

// Finds an entry of this user, including one in the trash, so callers that must refuse deleted
// entries check the status themselves. An id without the entry form gives nothing and costs no
// query.
std::optional<JournalEntry> readEntry(SQLite::Database& db, const std::string& userId,
                                      const std::string& entryId) {
    if (!isJournalId("je_", entryId)) return std::nullopt;
    SQLite::Statement q(db, std::string("SELECT ") + kEntryColumns +
                                " FROM journal_entries WHERE id = ? AND user_id = ?");
    q.bind(1, entryId);
    q.bind(2, userId);
    if (!q.executeStep()) return std::nullopt;
    return entryFromRow(q);
}

// Returns the entries in the order of the ids given. An id that is unknown or belongs to another
// user is left out without notice, so the result may be shorter than the list and positions in the
// two need not match.
std::vector<JournalEntry> readEntries(SQLite::Database& db, const std::string& userId,
                                      const std::vector<std::string>& entryIds) {
    std::vector<JournalEntry> out;
    out.reserve(entryIds.size());
    SQLite::Statement q(db, std::string("SELECT ") + kEntryColumns +
                                " FROM journal_entries WHERE id = ? AND user_id = ?");
    for (const auto& id : entryIds) {
        q.bind(1, id);
        q.bind(2, userId);
        if (q.executeStep()) out.push_back(entryFromRow(q));
        q.reset();
    }
    return out;
}

// Replaces the editable parts of an entry and records the difference. It returns nothing for an
// entry that is unknown or in the trash, and the entry as it was, with no write, when nothing has
// changed. The mark, when given, says who made the change and under which history id, action and
// batch; without it the change is the user's own update.
std::optional<JournalEntry> updateEntry(SQLite::Database& db, const std::string& userId,
                                        const JournalShape& shape, const std::string& entryId,
                                        const EntryInput& in, std::int64_t nowMs,
                                        const ChangeMark* mark) {
    auto before = readEntry(db, userId, entryId);
    if (!before || before->status == "deleted") return std::nullopt;
    // The entry keeps the template version it was written with; the template and version in the
    // input aren't read. Values must therefore use the field ids of that version.
    const auto* version = shape.version(before->templateId, before->templateVersion);
    if (!version) throw std::logic_error("journal: entry without its template version");
    const auto d = deriveEntry(*version, shape, in.values, in.tags, in.strategy);
    JournalEntry e = *before;
    e.eventMs = in.eventMs;
    e.values = in.values;
    e.tags = in.tags;
    e.status = in.status;
    e.attachments = in.attachments;
    // Only the strategy link is replaced. The import, exchange and AI links stay as in the stored
    // entry, because the input's importId isn't used here.
    e.links["strategy"] = strategyLinkJson(in.strategy);
    e.computed = d.computed;
    e.title = d.title;
    e.updatedMs = nowMs;
    const auto changes = diffPaths(historyView(*before), historyView(e));
    // Leaving here keeps updated_ms and the history untouched when an entry is saved as it was.
    // The comparison covers what historyView shows, so a difference in the title or the computed
    // figures alone doesn't lead to a write.
    if (changes.empty()) return before;
    // An entry that came from an import or an exchange is marked from its first real change
    // onwards, and nothing in this function clears the mark. The test comes after the unchanged
    // case, so saving without a change doesn't set it.
    if (!e.links["importId"].is_null() || !e.links["exchange"].is_null()) e.modifiedAfterImport = true;
    SQLite::Statement q(db,
                        "UPDATE journal_entries SET event_ms = ?, entry_values = ?, tags = ?, "
                        "status = ?, attachments = ?, links = ?, title = ?, r = ?, "
                        "r_net = ?, result_pct = ?, duration_ms = ?, strategy_id = ?, "
                        "strategy_version = ?, updated_ms = ?, modified_after_import = ? WHERE id = ?");
    q.bind(1, e.eventMs);
    q.bind(2, e.values.dump());
    q.bind(3, json(e.tags).dump());
    q.bind(4, e.status);
    q.bind(5, json(e.attachments).dump());
    q.bind(6, e.links.dump());
    q.bind(7, e.title);
    bindOpt(q, 8, d.computed.r);
    bindOpt(q, 9, d.computed.rNet);
    bindOpt(q, 10, d.computed.resultPct);
    bindOpt(q, 11, d.computed.durationMs);
    bindOpt(q, 12, d.strategy ? std::optional(d.strategy->strategyId) : std::nullopt);
    bindOpt(q, 13, d.strategy && d.strategy->version
                       ? std::optional<std::int64_t>(*d.strategy->version)
                       : std::nullopt);
    q.bind(14, nowMs);
    q.bind(15, e.modifiedAfterImport ? 1 : 0);
    q.bind(16, e.id);
    q.exec();
    // The rows of the old values are replaced as soon as the entry row is written, so filters and
    // searches match what the entry now holds.
    writeIndex(db, e.id, d, e.tags);
    // An entry summary is built from the new title unless the mark brings its own text. A change
    // whose action is "undo" is stored as not undoable; the others can be undone.
    writeHistory(db, userId,
                 {.id = mark ? mark->historyId : "",
                  .atMs = nowMs,
                  .actor = mark ? mark->actor : "user",
                  .label = mark ? mark->label : "Toi",
                  .action = mark ? mark->action : "update",
                  .targetKind = "entry",
                  .targetId = e.id,
                  .batchId = mark ? mark->batchId : std::nullopt,
                  .summary = mark && !mark->summary.empty() ? mark->summary
                                                            : "Entrée " + inQuotes(e.title) + " modifiée.",
                  .changes = changes,
                  .undoable = !mark || mark->action != "undo"});
    return e;
}

// Turns a stored entry back into the input updateEntry takes, so a caller can change one part and
// pass the rest through as it was. The importId isn't filled in, which loses nothing on an update
// because updateEntry keeps the stored link.
EntryInput entryInputOf(const JournalEntry& e) {
    EntryInput in;
    in.templateId = e.templateId;
    in.templateVersion = e.templateVersion;
    in.eventMs = e.eventMs;
    in.values = e.values;
    in.tags = e.tags;
    in.status = e.status;
    in.attachments = e.attachments;
    // The null default covers links without a strategy key. A version that isn't an integer, such
    // as the stored null, becomes an empty version.
    const auto& s = e.links.value("strategy", json(nullptr));
    if (s.is_object())
        in.strategy = StrategyLink{s["strategyId"].get<std::string>(),
                                   s["version"].is_number_integer() ? std::optional(s["version"].get<int>()) : std::nullopt};
    return in;
}

// Moves an entry to the trash, where it stays until it is restored or purged. An entry already
// there is returned as it is, with no second record, and its first deletion time stands, so the
// countdown to purgeExpired doesn't start again.
std::optional<JournalEntry> trashEntry(SQLite::Database& db, const std::string& userId,
                                       const std::string& entryId, std::int64_t nowMs) {
    auto e = readEntry(db, userId, entryId);
    if (!e) return std::nullopt;
    if (e->status == "deleted") return e;
    const auto before = e->status;
    // The old status is kept so restoreEntry can bring a draft back as a draft. The values, tags
    // and search rows stay in place, so a restore has nothing to rebuild, but queries on them must
    // filter out deleted entries.
    setStatus(db, e->id, "deleted", before, nowMs, nowMs);
    e->statusBeforeTrash = before;
    e->status = "deleted";
    e->deletedMs = nowMs;
    e->updatedMs = nowMs;
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "delete",
                  .targetKind = "entry",
                  .targetId = e->id,
                  .summary = "Entrée " + inQuotes(e->title) + " mise à la corbeille.",
                  .changes = {{"status", before, "deleted"}}});
    return e;
}

// Takes an entry out of the trash; one that is unknown or isn't in the trash gives nothing.
// Clearing the deletion time matters as much as the status, because purgeExpired selects by that
// time alone.
std::optional<JournalEntry> restoreEntry(SQLite::Database& db, const std::string& userId,
                                         const std::string& entryId, std::int64_t nowMs) {
    auto e = readEntry(db, userId, entryId);
    if (!e || e->status != "deleted") return std::nullopt;
    // Without a stored earlier status the entry comes back as a draft.
    const auto status = e->statusBeforeTrash.value_or("draft");
    setStatus(db, e->id, status, std::nullopt, std::nullopt, nowMs);
    e->status = status;
    e->statusBeforeTrash.reset();
    e->deletedMs.reset();
    e->updatedMs = nowMs;
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "restore",
                  .targetKind = "entry",
                  .targetId = e->id,
                  .summary = "Entrée " + inQuotes(e->title) + " restaurée.",
                  .changes = {{"status", "deleted", status}}});
    return e;
}

// Deletes an entry for good, and only from the trash: an active one is answered with notInTrash
// and left alone. The entry is read before it is deleted because its captures and title are needed
// afterwards.
Purge purgeEntry(SQLite::Database& db, const std::string& userId, const std::string& entryId,
                 std::int64_t nowMs) {
    const auto e = readEntry(db, userId, entryId);
    if (!e) return Purge::unknown;
    if (e->status != "deleted") return Purge::notInTrash;
    SQLite::Statement q(db, "DELETE FROM journal_entries WHERE id = ?");
    q.bind(1, e->id);
    q.exec();
    // Runs after the delete, so this entry no longer counts among those that hold the captures. A
    // capture that another entry uses, even one in the trash, is kept.
    dropOrphanCaptures(db, userId, capturesOf(*e));
    // The history has no foreign key to entries, so this record outlives the entry. It can't be
    // undone, since the values are gone.
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "purge",
                  .targetKind = "entry",
                  .targetId = e->id,
                  .summary = "Entrée " + inQuotes(e->title) + " supprimée définitivement.",
                  .changes = {{"status", "deleted", nullptr}},
                  .undoable = false});
    return Purge::purged;
}

// Removes every user's entries whose time in the trash is over, without writing history. The order
// is what makes it work: list the entries, read their captures, delete the rows, then drop the
// captures nothing holds any more.
void purgeExpired(SQLite::Database& db, std::int64_t nowMs) {
    // The captures of the entries purged go with them once nothing else uses them.
    SQLite::Statement expired(db, "SELECT user_id, id FROM journal_entries WHERE deleted_ms IS NOT NULL AND deleted_ms <= ?");
    // An entry goes once trashDays full days have passed; with <= one that was deleted exactly
    // that long ago is included.
    expired.bind(1, nowMs - Limits::trashDays * kDayMs);
    std::vector<std::pair<std::string, std::string>> gone;
    while (expired.executeStep()) gone.emplace_back(expired.getColumn(0).getString(), expired.getColumn(1).getString());
    // Read while the entries still exist, as the ids of the captures stand only in their rows.
    std::vector<std::pair<std::string, std::vector<std::string>>> captures;
    for (const auto& [user, id] : gone)
        if (const auto e = readEntry(db, user, id)) captures.emplace_back(user, capturesOf(*e));
    // The condition and the cutoff must be the same as in the list above; a wider one would delete
    // entries whose captures were never collected.
    SQLite::Statement q(db, "DELETE FROM journal_entries WHERE deleted_ms IS NOT NULL AND deleted_ms <= ?");
    q.bind(1, nowMs - Limits::trashDays * kDayMs);
    q.exec();
    // All the expired entries are gone by now, so two of them that shared a capture don't keep it
    // alive for each other.
    for (const auto& [user, ids] : captures) dropOrphanCaptures(db, user, ids);
}

// Turns drafts into saved entries, all or none: every id is checked first, and a single problem
// throws a 422 before any status changes. Entries that are already saved or in the trash are
// passed over without an error, so the count returned can be smaller than the list.
Saved saveEntries(SQLite::Database& db, const std::string& userId, const JournalShape& shape,
                  const std::vector<std::string>& entryIds, std::int64_t nowMs) {
    Saved out;
    std::vector<http::Issue> issues;
    std::vector<JournalEntry> drafts;
    for (std::size_t i = 0; i < entryIds.size(); ++i) {
        const auto e = readEntry(db, userId, entryIds[i]);
        if (!e) {
            issues.push_back({"entryIds." + std::to_string(i), "Entrée introuvable."});
            continue;
        }
        if (e->status != "draft") continue;
        const auto* v = shape.version(e->templateId, e->templateVersion);
        // A required field counts as filled when its key is present, whatever its value. Archived
        // and computed fields are exempt, as the user can't fill them in. Only the first missing
        // field of each entry is reported.
        for (const auto& f : v->fields)
            if (f.required && !f.archived && f.type != "computed" && !e->values.contains(f.id)) {
                issues.push_back({"entryIds." + std::to_string(i),
                                  "« " + e->title + " » : le champ « " + f.label + " » manque."});
                break;
            }
        // A draft with a missing field is added here too, but the throw below comes before the
        // list is used.
        drafts.push_back(*e);
    }
    if (!issues.empty()) throw http::HttpError(422, "Ces brouillons ne peuvent pas être enregistrés.", issues);
    // With nothing to save, no batch id is made and the count stays 0.
    if (drafts.empty()) return out;
    out.batchId = newHistoryBatchId();
    for (const auto& e : drafts) {
        // The values don't change, so the index rows and computed figures need no rewrite; the
        // status and updated_ms are all that moves.
        setStatus(db, e.id, "saved", std::nullopt, std::nullopt, nowMs);
        writeHistory(db, userId,
                     {.atMs = nowMs,
                      .action = "update",
                      .targetKind = "entry",
                      .targetId = e.id,
                      .batchId = out.batchId,
                      .summary = "Brouillon " + inQuotes(e.title) + " enregistré.",
                      .changes = {{"status", "draft", "saved"}}});
        ++out.saved;
    }
    return out;
}

// Lists the trash with the latest deletion first; entries deleted in the same millisecond are
// ordered by id, so the order is the same on each call.
std::vector<JournalEntry> trashList(SQLite::Database& db, const std::string& userId) {
    SQLite::Statement q(db, std::string("SELECT ") + kEntryColumns +
                                " FROM journal_entries WHERE user_id = ? AND status = 'deleted' "
                                "ORDER BY deleted_ms DESC, id");
    q.bind(1, userId);
    std::vector<JournalEntry> out;
    while (q.executeStep()) out.push_back(entryFromRow(q));
    return out;
}

std::vector<SavedView> listViews(SQLite::Database& db, const std::string& userId) {
    SQLite::Statement q(db,
                        "SELECT id, name, view, filters, columns, sort, created_ms, updated_ms FROM "
                        "journal_views WHERE user_id = ? ORDER BY created_ms, rowid");
    q.bind(1, userId);
    std::vector<SavedView> out;
    // A NULL in columns becomes a JSON null, which stays distinct from an empty list of columns.
    while (q.executeStep())
        out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(),
                       json::parse(q.getColumn(2).getString()),
                       json::parse(q.getColumn(3).getString()),
                       q.getColumn(4).isNull() ? json(nullptr) : json::parse(q.getColumn(4).getString()),
                       json::parse(q.getColumn(5).getString()), q.getColumn(6).getInt64(),
                       q.getColumn(7).getInt64()});
    return out;
}

// Stores a new view under a fresh id; the id and times in the argument are overwritten. The limit
// is tested before the insert, so the view that reaches it is accepted and the next one gets a
// 409.
SavedView createView(SQLite::Database& db, const std::string& userId, SavedView v, std::int64_t nowMs) {
    if (listViews(db, userId).size() >= static_cast<std::size_t>(Limits::maxSavedViews))
        throw http::HttpError(409, "Le journal garde 100 vues au plus : supprimes-en une.");
    v.id = newJournalId("jw_");
    v.createdMs = v.updatedMs = nowMs;
    SQLite::Statement q(db,
                        "INSERT INTO journal_views (id, user_id, name, view, filters, columns, "
                        "sort, created_ms, updated_ms) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, v.id);
    q.bind(2, userId);
    q.bind(3, v.name);
    q.bind(4, v.view.dump());
    q.bind(5, v.filters.dump());
    // Stored as SQL NULL, not as the text "null", which is how listViews recognises a view without
    // columns of its own.
    if (v.columns.is_null())
        q.bind(6);
    else
        q.bind(6, v.columns.dump());
    q.bind(7, v.sort.dump());
    q.bind(8, nowMs);
    q.bind(9, nowMs);
    q.exec();
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "create",
                  .targetKind = "view",
                  .targetId = v.id,
                  .summary = "Vue " + inQuotes(v.name) + " enregistrée.",
                  .changes = {{"name", nullptr, v.name}}});
    return v;
}

// Replaces the whole content of the view that v.id names, so the caller must pass every part, not
// just the changed ones. An id that isn't among the user's views gives nothing. The creation time
// comes from the stored view, whatever the argument holds.
std::optional<SavedView> updateView(SQLite::Database& db, const std::string& userId, SavedView v,
                                    std::int64_t nowMs) {
    std::optional<SavedView> before;
    for (auto& existing : listViews(db, userId))
        if (existing.id == v.id) before = existing;
    if (!before) return std::nullopt;
    v.createdMs = before->createdMs;
    v.updatedMs = nowMs;
    SQLite::Statement q(db,
                        "UPDATE journal_views SET name = ?, view = ?, filters = ?, columns = ?, "
                        "sort = ?, updated_ms = ? WHERE id = ? AND user_id = ?");
    q.bind(1, v.name);
    q.bind(2, v.view.dump());
    q.bind(3, v.filters.dump());
    if (v.columns.is_null())
        q.bind(4);
    else
        q.bind(4, v.columns.dump());
    q.bind(5, v.sort.dump());
    q.bind(6, nowMs);
    q.bind(7, v.id);
    q.bind(8, userId);
    q.exec();
    std::vector<HistoryChange> changes;
    // Each part is compared as a whole, so a change to one filter records the full old and new
    // filters.
    if (before->name != v.name) changes.push_back({"name", before->name, v.name});
    if (before->view != v.view) changes.push_back({"view", before->view, v.view});
    if (before->filters != v.filters) changes.push_back({"filters", before->filters, v.filters});
    if (before->columns != v.columns) changes.push_back({"columns", before->columns, v.columns});
    if (before->sort != v.sort) changes.push_back({"sort", before->sort, v.sort});
    // The action is "rename" when the name is the sole change and "update" otherwise. Unlike
    // updateEntry, this also writes a record when nothing differs, with an empty list of changes.
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = before->name != v.name && changes.size() == 1 ? "rename" : "update",
                  .targetKind = "view",
                  .targetId = v.id,
                  .summary = "Vue " + inQuotes(v.name) + " mise à jour.",
                  .changes = changes});
    return v;
}

// Deletes a view of this user and answers false when there is none with that id. The view is read
// first because the history record needs its name after the row is gone.
bool deleteView(SQLite::Database& db, const std::string& userId, const std::string& viewId,
                std::int64_t nowMs) {
    std::optional<SavedView> before;
    for (auto& existing : listViews(db, userId))
        if (existing.id == viewId) before = existing;
    if (!before) return false;
    SQLite::Statement q(db, "DELETE FROM journal_views WHERE id = ? AND user_id = ?");
    q.bind(1, viewId);
    q.bind(2, userId);
    q.exec();
    writeHistory(db, userId,
                 {.atMs = nowMs,
                  .action = "delete",
                  .targetKind = "view",
                  .targetId = viewId,
                  .summary = "Vue " + inQuotes(before->name) + " supprimée.",
                  .changes = {{"name", before->name, nullptr}}});
    return true;
}

// A user without a settings row gets the defaults, no template and no disabled strategies; reading
// doesn't create the row.
json readSettings(SQLite::Database& db, const std::string& userId) {
    SQLite::Statement q(db, "SELECT auto_entries FROM journal_settings WHERE user_id = ?");
    q.bind(1, userId);
    json autoEntries = {{"templateId", nullptr}, {"disabledStrategies", json::array()}};
    if (q.executeStep()) autoEntries = json::parse(q.getColumn(0).getString());
    return {{"autoEntries", autoEntries}};
}

// Replaces the user's automatic-entry settings as a whole and returns them in the same form as
// readSettings. The old ones are read before the write, because the upsert overwrites them.
json writeSettings(SQLite::Database& db, const std::string& userId, const json& autoEntries,
                   std::int64_t nowMs) {
    const auto before = readSettings(db, userId);
    SQLite::Statement q(db,
                        "INSERT INTO journal_settings (user_id, auto_entries) VALUES (?, ?) ON "
                        "CONFLICT(user_id) DO UPDATE SET auto_entries = excluded.auto_entries");
    q.bind(1, userId);
    q.bind(2, autoEntries.dump());
    q.exec();
    // The row is written in any case, but the history gets a record only when the settings differ.
    // For a first save the comparison is with the defaults.
    if (before["autoEntries"] != autoEntries)
        writeHistory(db, userId,
                     {.atMs = nowMs,
                      .action = "update",
                      .targetKind = "settings",
                      .targetId = "journal",
                      .summary = "Réglages des entrées automatiques modifiés.",
                      .changes = {{"autoEntries", before["autoEntries"], autoEntries}}});
    return {{"autoEntries", autoEntries}};
}

// Stores a capture and returns its description with the new id and the size measured from the
// bytes, which replace what the argument held. The creation time, dimensions and media type are
// taken from the argument as they are. Until an entry holds the id, nothing refers to the row.
Attachment addAttachment(SQLite::Database& db, const std::string& userId, Attachment a,
                         std::string_view bytes) {
    a.id = newJournalId("ja_");
    a.bytes = static_cast<std::int64_t>(bytes.size());
    SQLite::Statement q(db,
                        "INSERT INTO journal_attachments (id, user_id, name, media_type, width, "
                        "height, bytes, description, created_ms, data) VALUES (?, ?, ?, ?, ?, ?, "
                        "?, ?, ?, ?)");
    q.bind(1, a.id);
    q.bind(2, userId);
    q.bind(3, a.name);
    q.bind(4, a.mediaType);
    q.bind(5, a.width);
    q.bind(6, a.height);
    q.bind(7, a.bytes);
    bindOpt(q, 8, a.description);
    q.bind(9, a.createdMs);
    // Bound with an explicit length, since image data can contain zero bytes. SQLite takes that
    // length as an int, so the data must stay below 2 GiB.
    q.bind(10, bytes.data(), static_cast<int>(bytes.size()));
    q.exec();
    return a;
}

// Reads an attachment of this user, with its bytes only when asked for. Without them the data
// column isn't selected, so a request for the description doesn't load the image.
std::optional<AttachmentData> readAttachment(SQLite::Database& db, const std::string& userId,
                                             const std::string& id, bool withBytes) {
    if (!isJournalId("ja_", id)) return std::nullopt;
    SQLite::Statement q(db, std::string("SELECT id, name, media_type, width, height, bytes, "
                                        "description, created_ms") +
                                (withBytes ? ", data" : "") +
                                " FROM journal_attachments WHERE id = ? AND user_id = ?");
    q.bind(1, id);
    q.bind(2, userId);
    if (!q.executeStep()) return std::nullopt;
    AttachmentData out;
    out.meta = {q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                q.getColumn(3).getInt(),    q.getColumn(4).getInt(),    q.getColumn(5).getInt64(),
                optText(q, 6),              q.getColumn(7).getInt64()};
    if (withBytes) {
        const auto col = q.getColumn(8);
        // The pointer from getBlob belongs to the statement, so the bytes are copied out before
        // the statement is destroyed on return.
        out.bytes.assign(static_cast<const char*>(col.getBlob()), static_cast<std::size_t>(col.getBytes()));
    }
    return out;
}

// Lists the user's imports as JSON, newest first and by id within the same millisecond. The two
// flags are stored as integers and turned into booleans here.
json listImports(SQLite::Database& db, const std::string& userId) {
    SQLite::Statement q(db,
                        "SELECT id, kind, created_ms, label, entries, undoable, undone FROM "
                        "journal_imports WHERE user_id = ? ORDER BY created_ms DESC, id");
    q.bind(1, userId);
    json list = json::array();
    while (q.executeStep())
        list.push_back({{"id", q.getColumn(0).getString()},
                        {"kind", q.getColumn(1).getString()},
                        {"createdMs", q.getColumn(2).getInt64()},
                        {"label", q.getColumn(3).getString()},
                        {"entries", q.getColumn(4).getInt64()},
                        {"undoable", q.getColumn(5).getInt() != 0},
                        {"undone", q.getColumn(6).getInt() != 0}});
    return list;
}

// Deletes everything the journal holds for a user. Entries go before templates, because they refer
// to a template without a cascade and would block its deletion. Value, search and tag rows and
// category values have no user_id and depend on the cascade. A new journal table with a user_id
// needs its own line here.
void eraseUser(SQLite::Database& db, const std::string& userId) {
    for (const char* sql : {"DELETE FROM journal_entries WHERE user_id = ?",
                            "DELETE FROM journal_template_versions WHERE template_id IN (SELECT id "
                            "FROM journal_templates WHERE user_id = ?)",
                            "DELETE FROM journal_templates WHERE user_id = ?",
                            "DELETE FROM journal_categories WHERE user_id = ?",
                            "DELETE FROM journal_views WHERE user_id = ?",
                            "DELETE FROM journal_settings WHERE user_id = ?",
                            "DELETE FROM journal_attachments WHERE user_id = ?",
                            "DELETE FROM journal_imports WHERE user_id = ?",
                            "DELETE FROM journal_history WHERE user_id = ?",
                            "DELETE FROM journal_proposal_entries WHERE user_id = ?"}) {
        SQLite::Statement q(db, sql);
        q.bind(1, userId);
        q.exec();
    }
}

// The shape's lookups.
const TemplateField* TemplateVersion::field(const std::string& id) const {
    // Returns the first field with the id, archived or not, or null. Like the other lookups below
    // it gives a pointer into the object it is called on, which becomes invalid when the list
    // changes or the object is destroyed.
    for (const auto& f : fields)
        if (f.id == id) return &f;
    return nullptr;
}
// Fields without a role are passed over, and the first match wins if several share one.
// createStarters uses the result as a yes or no to decide whether a version is a trade.
const TemplateField* TemplateVersion::withRole(const std::string& role) const {
    for (const auto& f : fields)
        if (f.role && *f.role == role) return &f;
    return nullptr;
}
const JournalTemplate* JournalShape::templateById(const std::string& id) const {
    for (const auto& t : templates)
        if (t.id == id) return &t;
    return nullptr;
}
// Version numbers start again at 1 for each template, so both the template and the number must
// match.
const TemplateVersion* JournalShape::version(const std::string& templateId, int v) const {
    for (const auto& tv : versions)
        if (tv.templateId == templateId && tv.version == v) return &tv;
    return nullptr;
}
const JournalCategory* JournalShape::category(const std::string& id) const {
    for (const auto& c : categories)
        if (c.id == id) return &c;
    return nullptr;
}
// Finds a field without knowing its version. The list is sorted by template and ascending version,
// so the backward walk gives the newest definition of a field that several versions of a template
// share, and still finds one that later versions have dropped.
const TemplateField* JournalShape::anyField(const std::string& fieldId) const {
    for (auto it = versions.rbegin(); it != versions.rend(); ++it)
        if (const auto* f = it->field(fieldId)) return f;
    return nullptr;
}

}  // namespace tavro::journal

/*
 * Registers the HTTP calls that take a trading file from upload to imported journal entries. The
 * upload keeps the raw bytes, and later calls parse those bytes again through sheetsOf, so what
 * persists between calls is the bytes, the choices made, a document's table and the last plan.
 * Upload, opening, document reading and plan checking all answer through fullJson, which settles
 * sheet, header row and template, and the caller then saves what it settled. A plan must be
 * checked and kept under a rising revision before the commit accepts that same revision. The last
 * hook removes a user's kept files and import values when the user is erased.
 */
#include "journal/import/import_area.h"

#include <chrono>

#include "ai/call_log.h"
#include "ai/simulated_models.h"
#include "ai/token_count.h"
#include "app/areas.h"
#include "http/error.h"
#include "journal/import/document_reading.h"
#include "journal/import/file_reader.h"
#include "journal/import/import_limits.h"
#include "journal/import/import_mapping.h"
#include "journal/import/import_store.h"
#include "journal/journal_ids.h"
#include "journal/journal_store.h"
#include "strategies/files/strategy_files.h"

namespace tavro::journal::import {
namespace {

using nlohmann::json;

// Given twice by the plan call: when the revision is already too old at the first read, and when
// another one got in while the rows were being checked.
constexpr const char* kStalePlan =
    "Un plan plus récent de ce fichier est déjà vérifié : celui-ci arrive trop tard.";
// Opening and reading also give this answer for a file that is already imported, whereas the plan
// and commit calls tell that case apart with a 409.
constexpr const char* kUnknownFile =
    "Ce fichier n'est plus là : il a été importé, abandonné ou il a expiré.";

// What one request asks for. An unset member means "use what the file has kept", so an empty
// Choices gives the file's own state, or the detected defaults for a new file.
struct Choices {
    std::optional<std::string> templateId;
    std::optional<int> sheet, headerRow;
};

// The light part of a file's description, built from the stored record without parsing the bytes.
// The list sends it alone and fullJson starts from it. A file that is a plain table has a null
// document, and a document whose page count is unknown has null pages.
json headerJson(const StoredFile& f) {
    json document = nullptr;
    if (f.document)
        document = {{"kind", f.document->kind},
                    {"pages", f.document->pages ? json(*f.document->pages) : json(nullptr)},
                    {"read", f.document->read},
                    {"checked", f.document->checked},
                    {"blanked", f.document->blanked},
                    {"more", f.document->more},
                    {"note", f.document->note},
                    {"model", f.document->model},
                    {"costUsd", f.document->costUsd}};
    return {{"id", f.id},          {"name", f.name},           {"kind", f.kind},
            {"source", f.source},  {"createdMs", f.createdMs}, {"expiresMs", f.expiresMs},
            {"document", document}};
}

// The sheets the file gives: the reader's, or the agent's table for a document.
std::vector<Sheet> sheetsOf(const StoredFile& f) {
    // A document has no sheet until the read call has stored its table, so callers must cope with
    // an empty list here.
    if (f.kind == "document") {
        if (f.documentTable) return {*f.documentTable};
        return {};
    }
    // Kept sheet indexes and plans count on this giving the same sheets in the same order each
    // time, which is why the name and the limits are the same as at upload.
    return readFile(f.bytes, f.name, serviceReadLimits()).sheets;
}

// Sheets that fail this are still listed for the user, but they are not picked by default and a
// plan on one is refused.
bool usable(const Sheet& s) { return !s.tooLarge && s.rowCount > 0; }

// Gives a pointer into the shape, so the shape must outlive it. A non-null result also promises
// that latest is set, and callers dereference it without another test.
const JournalTemplate* usableTemplate(const JournalShape& shape, const std::string& id) {
    const auto* t = shape.templateById(id);
    return t && t->latest && !t->archived ? t : nullptr;
}

// The file as the mapping form reads it, with the choices made (or the file's own).
json fullJson(const StoredFile& f, const std::vector<Sheet>& sheets, const JournalShape& shape,
              const Choices& c, int& sheetOut, int& headerOut) {
    // Beyond the JSON, the sheet and header row finally used go out through sheetOut and
    // headerOut, because they can differ from what was asked and the caller has to save the real
    // ones.
    auto out = headerJson(f);
    json list = json::array();
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        // Rows may differ in length, so the width of a sheet is that of its longest row.
        std::size_t width = 0;
        for (const auto& r : sheets[i].rows) width = std::max(width, r.size());
        list.push_back({{"index", i},
                        {"name", sheets[i].name},
                        {"rows", sheets[i].rowCount},
                        {"columns", width},
                        {"tooLarge", sheets[i].tooLarge},
                        {"cutColumns", sheets[i].cutColumns}});
    }
    out["sheets"] = list;
    // The asked sheet, else the kept one. If that index is out of range or the sheet is unusable,
    // the first usable sheet takes its place: with an empty sheet 0 and 40 rows in sheet 1, a kept
    // 0 becomes 1. With no usable sheet it stays 0.
    int sheet = c.sheet.value_or(f.sheet);
    if (sheet < 0 || sheet >= static_cast<int>(sheets.size()) || !usable(sheets[sheet])) {
        sheet = 0;
        for (std::size_t i = 0; i < sheets.size(); ++i)
            if (usable(sheets[i])) {
                sheet = static_cast<int>(i);
                break;
            }
    }
    // Stands in when there is no sheet at all, as for a document not yet read, so the code below
    // runs unchanged. It is a named object because s is a reference to it or to a real sheet.
    const Sheet empty;
    const auto& s = sheet < static_cast<int>(sheets.size()) ? sheets[sheet] : empty;
    // A header row belongs to one sheet. If sheet 0 was kept with header row 3 and the request
    // moves to sheet 1, the 3 means nothing there and the row is detected anew; asking for sheet 0
    // again keeps the 3. A header row named in the request wins over both.
    const int header = c.headerRow                      ? *c.headerRow
                       : c.sheet && *c.sheet != f.sheet ? detectHeaderRow(s)
                                                        : f.headerRow.value_or(detectHeaderRow(s));
    sheetOut = sheet;
    headerOut = header;
    const auto view = viewOf(s, header);
    out["sheet"] = sheet;
    out["headerRow"] = header;
    out["rows"] = view.rows.size();
    json columns = json::array();
    for (std::size_t col = 0; col < view.headers.size(); ++col) {
        // Takes the first ten filled cells, skipping blanks and going as far down as needed, so a
        // sparsely filled column still shows examples.
        json samples = json::array();
        for (std::size_t r = 0; r < view.rows.size() && samples.size() < 10; ++r)
            if (const auto& v = view.cell(r, static_cast<int>(col)); !v.empty())
                samples.push_back(v);
        columns.push_back({{"index", col},
                           {"letter", columnLetter(static_cast<int>(col))},
                           {"header", view.headers[col]},
                           {"samples", samples}});
    }
    out["columns"] = columns;
    // The two arrays run in parallel: previewRows[i] is the number that the view gives to
    // preview[i], and it must be pushed once per row. Blank cells go out as null.
    json preview = json::array(), previewRows = json::array();
    for (std::size_t r = 0;
         r < view.rows.size() && r < static_cast<std::size_t>(ImportLimits::previewRows); ++r) {
        json cells = json::array();
        for (std::size_t col = 0; col < view.headers.size(); ++col) {
            const auto& v = view.cell(r, static_cast<int>(col));
            cells.push_back(v.empty() ? json(nullptr) : json(v));
        }
        preview.push_back(cells);
        previewRows.push_back(view.rowNumbers[r]);
    }
    out["preview"] = preview;
    out["previewRows"] = previewRows;
    // A kept template can have been archived since. It then turns into null here without an error,
    // and the suggestion below searches all templates again.
    const auto templateId = c.templateId ? c.templateId : f.templateId;
    const auto* tpl = templateId ? usableTemplate(shape, *templateId) : nullptr;
    out["templateId"] = tpl ? json(tpl->id) : json(nullptr);
    out["targets"] = tpl ? targetsJson(*tpl->latest) : json::array();
    // The code's suggestion: for the chosen template, else for the one the headers fit best.
    json suggested = nullptr;
    if (tpl) {
        suggested = suggestionJson(suggestMapping(view.headers, *tpl->latest), tpl->id);
    } else {
        // Starting at 0 with a strict comparison means a template matching no header is not
        // suggested and a tie goes to the earlier one: matches of 3, 5 and 5 pick the second.
        int best = 0;
        for (const auto& t : shape.templates) {
            if (!usableTemplate(shape, t.id)) continue;
            const auto s2 = suggestMapping(view.headers, *t.latest);
            if (s2.matched > best) best = s2.matched, suggested = suggestionJson(s2, t.id);
        }
    }
    out["suggested"] = suggested;
    out["plan"] = f.plan ? *f.plan : json(nullptr);
    out["revision"] = f.revision;
    out["export"] = nullptr;
    return out;
}

json filesJson(const std::vector<StoredFile>& files) {
    json list = json::array();
    for (const auto& f : files) list.push_back(headerJson(f));
    return list;
}

// Reads an optional whole number from 0 to 100000. A missing parameter gives nullopt, while a bad
// one raises a 422 naming the parameter.
std::optional<int> intQuery(const http::Request& req, const char* name) {
    const auto v = req.query(name);
    if (!v) return std::nullopt;
    char* end = nullptr;
    const long n = std::strtol(v->c_str(), &end, 10);
    // The test on *end refuses trailing text such as "3a". An empty value needs its own test,
    // since strtol then stops at once on the final zero byte and returns 0. A number too big for
    // long comes back as the largest or smallest long and fails the range test.
    if (v->empty() || *end != '\0' || n < 0 || n > 100000)
        throw http::HttpError(422, "Ce choix ne convient pas.",
                              {{name, "Un entier positif est attendu."}});
    return static_cast<int>(n);
}

}  // namespace

// The handlers keep references to the store and the clock, so both must outlive the router. The
// shared keep lambda is copied into the two handlers that add files.
void install(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    const http::RouteOptions small{.maxBody = 4096};
    const http::RouteOptions planBody{.maxBody = 64 * 1024};
    // The cast comes first so the whole product is computed in 64 bits: from 597 hours on, the
    // milliseconds no longer fit a 32-bit int.
    const auto expires = static_cast<std::int64_t>(ImportLimits::expiresAfterHours) * 3600 * 1000;

    // Reads the bytes (refusing what cannot be read) and keeps the file.
    auto keep = [&store, &clock, expires](const std::string& user, const std::string& name,
                                          std::string bytes, json source) {
        // Parsing is done before the write below, so a slow file does not hold the write lock and
        // a refused one leaves no trace.
        const auto read = readFile(bytes, name, serviceReadLimits());
        // A document passes without sheets, as its table comes later from the read call. Any other
        // file needs at least one usable sheet.
        if (read.kind != "document" &&
            std::none_of(read.sheets.begin(), read.sheets.end(), usable)) {
            // This runs only when no sheet is usable. If one of them is too large, that is the
            // more useful reason to give, so it is tested before the message about an empty file.
            const bool tooLarge = std::any_of(read.sheets.begin(), read.sheets.end(),
                                              [](const Sheet& s) { return s.tooLarge; });
            if (tooLarge)
                throw http::HttpError(422, "« " + name + " » a plus de " +
                                               std::to_string(ImportLimits::maxRows) +
                                               " lignes : découpe-le pour l'importer.");
            throw http::HttpError(422, "« " + name + " » n'a aucune ligne à importer.");
        }
        StoredFile f;
        f.name = name;
        f.kind = read.kind;
        f.source = std::move(source);
        f.createdMs = clock.nowMs();
        f.expiresMs = f.createdMs + expires;
        f.document = read.document;
        f.bytes = std::move(bytes);
        // Adding the file, describing it and saving its first choices share one write, so the file
        // is not left without the sheet and header row that the answer shows.
        return store.write([&](SQLite::Database& db) {
            purgeExpiredFiles(db, clock.nowMs());
            auto made = addFile(db, user, std::move(f));
            const auto shape = loadShape(db, user);
            int sheet = 0, header = 0;
            // The sheets parsed above are passed on to spare a second reading. A document passes
            // none, as nothing has been read from it yet.
            auto out = fullJson(made, read.kind == "document" ? std::vector<Sheet>{} : read.sheets,
                                shape, {}, sheet, header);
            // The template is saved as unset even if one is suggested: a suggestion is not a
            // choice until the user makes it.
            saveChoices(db, made.id, std::nullopt, sheet, header);
            return out;
        });
    };

    r.get("/api/journal/files", {}, [&store, &clock](const http::Request& req) {
        const auto& user = req.user().value;
        // Expired files go in a write of their own before the list is read, so the answer does not
        // show files whose time has passed.
        store.write([&](SQLite::Database& db) { purgeExpiredFiles(db, clock.nowMs()); });
        const auto files = store.read([&](SQLite::Database& db) { return listFiles(db, user); });
        return http::Response::json({{"files", filesJson(files)}, {"limits", limitsJson()}});
    });

    r.post("/api/journal/files", {.maxBody = static_cast<std::size_t>(ImportLimits::maxFileBytes)},
           [keep](const http::Request& req) {
               // The request body is the file itself, so its name travels in a header. A label
               // that cannot be decoded is refused before any byte is parsed.
               const auto name = rules::fileLabel(req.header("X-File-Name"));
               if (!name) throw http::HttpError(400, "Le nom du fichier est mal encodé.");
               return http::Response::json(
                   keep(req.user().value, *name, std::string(req.body()),
                        {{"kind", "upload"}, {"strategyId", nullptr}, {"fileId", nullptr}}));
           });

    r.get("/api/journal/files/library", {}, [&store](const http::Request& req) {
        const auto& user = req.user().value;
        return store.read([&](SQLite::Database& db) {
            // Ownership is tested on the strategy, which the join reaches from the file. Files of
            // deleted strategies drop out with them.
            SQLite::Statement q(db,
                                "SELECT s.id, s.name, f.id, f.name, f.size, f.added_at, f.kind "
                                "FROM strategy_files f "
                                "JOIN strategies s ON s.id = f.strategy_id WHERE s.user_id = ? AND "
                                "s.deleted_at IS NULL "
                                "ORDER BY s.name, f.added_at");
            q.bind(1, user);
            json list = json::array();
            while (q.executeStep()) {
                const auto kind = q.getColumn(6).getString();
                // Images stay in the list with a reason instead of vanishing, so the user sees why
                // one cannot be picked.
                const bool importable = kind != "image";
                list.push_back(
                    {{"strategyId", q.getColumn(0).getString()},
                     {"strategyName", q.getColumn(1).getString()},
                     {"fileId", q.getColumn(2).getString()},
                     {"name", q.getColumn(3).getString()},
                     {"size", q.getColumn(4).getInt64()},
                     {"addedAt", q.getColumn(5).getInt64()},
                     {"importable", importable},
                     {"reason", importable ? json(nullptr)
                                           : json("Une image n'a pas de texte à lire ici.")}});
            }
            return http::Response::json({{"files", list}});
        });
    });

    r.post("/api/journal/files/library", small, [&store, keep](const http::Request& req) {
        const auto body = req.object();
        // The null default lets a missing key and a value of the wrong type fail the same
        // is_string test below.
        const auto sid = body.value("strategyId", json(nullptr));
        const auto fid = body.value("fileId", json(nullptr));
        if (!sid.is_string() || !fid.is_string())
            throw http::HttpError(422, "Choisis un fichier de la bibliothèque.",
                                  {{"fileId", "Un fichier est attendu."}});
        // This is the library's readFile from the rules namespace, not the parser of the same
        // name. It is given the user as well as both ids.
        const auto found = rules::readFile(store, req.user().value, sid.get<std::string>(),
                                           fid.get<std::string>());
        if (!found) throw http::HttpError(404, "Ce fichier n'est plus dans la bibliothèque.");
        return http::Response::json(
            keep(req.user().value, found->file.name, found->bytes,
                 {{"kind", "library"}, {"strategyId", sid}, {"fileId", fid}}));
    });

    r.get("/api/journal/files/{id:key}", {}, [&store](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto& user = req.user().value;
        // Bad numbers are refused here, before the store is touched. They are still only well
        // formed: fullJson decides whether such a sheet exists.
        Choices c{req.query("templateId"), intQuery(req, "sheet"), intQuery(req, "headerRow")};
        // The file is read outside the write lock; only the choices are written.
        const auto [f, shape] = store.read([&](SQLite::Database& db) {
            return std::make_pair(findFile(db, user, id), loadShape(db, user));
        });
        if (!f || f->importId) throw http::HttpError(404, kUnknownFile);
        // A template named in the request is refused when unusable, unlike a kept one, which
        // fullJson quietly drops.
        if (c.templateId && !usableTemplate(shape, *c.templateId))
            throw http::HttpError(
                422, "Ce modèle n'est pas utilisable.",
                {{"templateId", "Ce modèle n'est pas utilisable dans ton journal."}});
        int sheet = 0, header = 0;
        auto out = fullJson(*f, sheetsOf(*f), shape, c, sheet, header);
        // Saves what fullJson settled, not what was asked. The template is taken from the answer,
        // so a kept one that is no longer usable is cleared, and opening the file again without a
        // query gives the same view.
        store.write([&](SQLite::Database& db) {
            saveChoices(db, id,
                        out["templateId"].is_string()
                            ? std::optional(out["templateId"].get<std::string>())
                            : std::nullopt,
                        sheet, header);
        });
        return http::Response::json(out);
    });

    r.post("/api/journal/files/{id:key}/read", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        req.object();
        const auto& user = req.user().value;
        const auto f = store.read([&](SQLite::Database& db) { return findFile(db, user, id); });
        if (!f || f->importId) throw http::HttpError(404, kUnknownFile);
        // The order matters: a plain table has no document record, so this test must come before
        // the one that reads its kind.
        if (!f->document)
            throw http::HttpError(409, "Ce fichier est un tableau : le code le lit sans l'agent.");
        if (f->document->kind == "image")
            throw http::HttpError(
                422,
                "Une image n'a pas de texte à lire ici : l'agent simulé de ce moteur ne voit pas "
                "les images et n'invente aucune valeur. Recopie ces trades dans un tableur.");
        // The time covers parsing the bytes and building the table, not the write. A steady clock
        // is used because a change of the system time would distort the difference.
        const auto started = std::chrono::steady_clock::now();
        const auto text = readFile(f->bytes, f->name, serviceReadLimits()).documentText;
        const auto reading = readDocumentTable(text, serviceReadLimits());
        const auto durationMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - started)
                                    .count();
        // Starts from the kept record so that its kind and page count survive, then replaces only
        // what this reading found.
        auto info = *f->document;
        info.read = true;
        info.checked = reading.checked;
        info.blanked = reading.blanked;
        info.more = reading.more;
        info.note = reading.note;
        info.model = ai::assistantModel;
        info.costUsd = 0;
        // The table and the call record go into one write, so a stored reading has its entry in
        // the call log.
        return store.write([&](SQLite::Database& db) {
            saveDocument(db, id, info, reading.sheet);
            ai::recordCall(db, {.userId = user,
                                .service = "journal.import",
                                .task = "read-document",
                                .model = ai::assistantModel,
                                .inputTokens = ai::countTokens(text),
                                .outputTokens = ai::countTokens(json(reading.sheet.rows).dump()),
                                .costMicroUsd = 0,
                                .durationMs = durationMs,
                                .at = clock.nowMs()});
            // Read back after saveDocument, because sheetsOf needs the table just stored; the
            // earlier f does not have it.
            const auto stored = findFile(db, user, id);
            int sheet = 0, header = 0;
            auto out = fullJson(*stored, sheetsOf(*stored), loadShape(db, user),
                                {std::nullopt, 0, 1}, sheet, header);
            saveChoices(db, id, stored->templateId, sheet, header);
            return http::Response::json(out);
        });
    });

    // A plan carries its revision: one that is not above the kept one landed late and is
    // refused, so the plan kept is always the newest the user made.
    r.add(http::Method::put, "/api/journal/files/{id:key}", planBody,
          [&store](const http::Request& req) {
              const auto id = std::string(req.param("id"));
              const auto body = req.object();
              const auto& user = req.user().value;
              // Problems of the plan and of its revision are gathered first, so the user gets them
              // all in one answer.
              std::vector<http::Issue> issues;
              const auto plan = readPlan(body, issues);
              const auto revision = body.value("revision", json(nullptr));
              if (!revision.is_number_integer() || revision.get<std::int64_t>() < 1)
                  issues.push_back({"revision", "Le numéro de révision du plan manque."});
              if (!issues.empty())
                  throw http::HttpError(422, "Le plan d'import ne convient pas.", issues);
              // The rows are checked outside the write lock; the plan is then kept only if no newer
              // revision came in meanwhile.
              const auto rev = revision.get<std::int64_t>();
              // The shape is not const, because checkPlan adds new category values to it.
              auto [f, shape] = store.read([&](SQLite::Database& db) {
                  return std::make_pair(findFile(db, user, id), loadShape(db, user));
              });
              if (!f) throw http::HttpError(404, kUnknownFile);
              if (f->importId) throw http::HttpError(409, "Ce fichier est déjà importé.");
              // With revision 5 kept, 4 and 5 are refused and 6 goes on. This early test spares
              // the row check, but keepPlan has the last word below.
              if (rev <= f->revision) throw http::HttpError(409, kStalePlan);
              const auto sheets = sheetsOf(*f);
              // Must come before the sheet is indexed. A document not yet read has no sheets and
              // stops here too.
              if (plan.sheet >= static_cast<int>(sheets.size()) || !usable(sheets[plan.sheet]))
                  throw http::HttpError(422, "Le plan d'import ne convient pas.",
                                        {{"sheet", "Cette feuille ne s'importe pas."}});
              // Taken before the check changes shape. fullJson describes the journal as it stands,
              // while checkJson needs the grown shape to put labels on values that do not exist
              // yet.
              const auto pristine = shape;
              std::optional<CheckResult> checked;
              try {
                  // Every row is checked, but only the first preview rows are kept in full for the
                  // answer.
                  checked = checkPlan(viewOf(sheets[plan.sheet], plan.headerRow), plan, shape,
                                      false, ImportLimits::previewRows);
              } catch (const http::HttpError& e) {
                  // A refused plan is still the newest: nothing older may be imported in its place.
                  if (e.status() == 422)
                      store.write([&](SQLite::Database& db) { keepPlan(db, id, nullptr, rev); });
                  throw;
              }
              const auto& check = *checked;
              return store.write([&](SQLite::Database& db) {
                  // Another revision may have been kept since the read above. keepPlan compares
                  // again under the write lock, and false means this one lost.
                  if (!keepPlan(db, id, planJson(plan), rev))
                      throw http::HttpError(409, kStalePlan);
                  saveChoices(db, id, plan.templateId, plan.sheet, plan.headerRow);
                  // Read back so that the answer carries the plan and revision just kept. The
                  // bytes come from the earlier read.
                  auto stored = findFile(db, user, id, false);
                  stored->bytes = f->bytes;
                  int sheet = 0, header = 0;
                  auto out = fullJson(*stored, sheets, pristine,
                                      {plan.templateId, plan.sheet, plan.headerRow}, sheet, header);
                  out["check"] = checkJson(check, shape);
                  return http::Response::json(out);
              });
          });

    // Answers 409 to each well-formed request. The suggestion made by code reaches the user
    // through the "suggested" key of fullJson instead.
    r.post("/api/journal/files/{id:key}/suggest", small,
           [](const http::Request& req) -> http::Response {
               req.object();
               throw http::HttpError(
                   409,
                   "Ce moteur n'a pas de clé d'IA : la correspondance proposée est celle du code.");
           });

    // The commit imports the plan of the revision the user saw checked, once.
    r.post("/api/journal/files/{id:key}/commit", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = req.object();
        const auto& user = req.user().value;
        const auto revision = body.value("revision", json(nullptr));
        if (!revision.is_number_integer())
            throw http::HttpError(422, "Le numéro de révision du plan manque.",
                                  {{"revision", "Le numéro de révision du plan manque."}});
        // The revision test and the import share one write, so no newer plan can slip in between,
        // and a second commit finds importId set and is refused. The price is that the file is
        // parsed under the write lock, unlike in the plan call.
        const auto done = store.write([&](SQLite::Database& db) {
            const auto f = findFile(db, user, id);
            if (!f) throw http::HttpError(404, kUnknownFile);
            if (f->importId) throw http::HttpError(409, "Ce fichier est déjà importé.");
            if (!f->plan || f->revision != revision.get<std::int64_t>())
                throw http::HttpError(
                    409,
                    "Le plan vérifié n'est plus le dernier : attends la nouvelle vérification.");
            std::vector<http::Issue> issues;
            // The kept plan is JSON and goes through the same reader as a request. It may no
            // longer pass, which is a conflict to resolve by a new check and not a bad request,
            // hence the 409.
            const auto plan = readPlan(*f->plan, issues);
            const auto sheets = sheetsOf(*f);
            if (!issues.empty() || plan.sheet >= static_cast<int>(sheets.size()))
                throw http::HttpError(409,
                                      "Le plan gardé ne convient plus : vérifie-le de nouveau.");
            const auto committed = commitImport(
                db, user, *f, viewOf(sheets[plan.sheet], plan.headerRow), plan, clock.nowMs());
            // An import in which every row was skipped counts as a refusal, not as an empty
            // success.
            if (committed.created == 0)
                throw http::HttpError(422, "Aucune ligne n'est prête : rien n'a été importé.");
            return committed;
        });
        json problems = json::array(), newValues = json::array();
        for (const auto& p : done.problems) problems.push_back(problemJson(p));
        for (const auto& v : done.newValues) newValues.push_back(newValueJson(v));
        return http::Response::json({{"import", done.record},
                                     {"created", done.created},
                                     {"skipped", done.skipped},
                                     {"problems", problems},
                                     {"problemCount", done.problemCount},
                                     {"newValues", newValues}});
    });

    r.post("/api/journal/files/{id:key}/delete", small, [&store](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        req.object();
        // False means nothing was deleted, be it an unknown id or a file of another user, and both
        // get the same answer.
        if (!store.write(
                [&](SQLite::Database& db) { return deleteFile(db, req.user().value, id); }))
            throw http::HttpError(404, kUnknownFile);
        return http::Response::json({{"deleted", true}});
    });

    r.post("/api/journal/imports/{id:key}/undo", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        req.object();
        // The outcome leaves the write as a plain value and becomes an HTTP error only afterwards,
        // outside the store's lock.
        const auto out = store.write([&](SQLite::Database& db) {
            return undoImport(db, req.user().value, id, clock.nowMs());
        });
        switch (out.outcome) {
            case Undo::unknown:
                throw http::HttpError(404, "Cet import n'existe pas.");
            case Undo::already:
                throw http::HttpError(409, "Cet import est déjà annulé.");
            case Undo::frozen:
                throw http::HttpError(
                    409,
                    "Cet import ne s'annule plus en un clic : une de ses entrées a changé. "
                    "Chaque changement s'annule depuis l'historique.");
            case Undo::undone:
                break;
        }
        return http::Response::json(out.record);
    });

    a.userErased.push_back([&store](const std::string& userId) {
        store.write([&](SQLite::Database& db) {
            SQLite::Statement q(db, "DELETE FROM journal_import_files WHERE user_id = ?");
            q.bind(1, userId);
            q.exec();
            // Import values carry no user of their own and are found through journal_imports, so
            // this must run while the user's import rows still exist.
            SQLite::Statement v(db,
                                "DELETE FROM journal_import_values WHERE import_id IN (SELECT id "
                                "FROM journal_imports WHERE user_id = ?)");
            v.bind(1, userId);
            v.exec();
        });
    });
}

}  // namespace tavro::journal::import

/*
 * Binds the HTTP routes that change the journal's templates and categories, and the one that
 * undoes a change, to the functions that do the work. A handler takes the id from the path and the
 * body from the request, runs the work in store.read or store.write under the requesting user's
 * id, and turns the result into JSON. The handlers hold almost no rules of their own: checks on
 * content live in the called functions. What they decide themselves is the 404 for an unknown
 * template and the 422 for an archive request without a true or false.
 */
#include "app/areas.h"
#include "http/error.h"
#include "journal/journal_area.h"
#include "journal/journal_categories.h"
#include "journal/journal_ids.h"
#include "journal/journal_records.h"
#include "journal/journal_store.h"
#include "journal/journal_templates.h"
#include "journal/journal_undo.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// Gives the reply shared by creating and revising a template: the template together with the
// version just written, so the caller need not ask for it again.
json savedJson(const TemplateSaved& s) { return {{"template", templateJson(s.tpl)}, {"version", versionJson(s.version)}}; }

}  // namespace

void installShapeRoutes(app::Areas& a) {
    // The handlers capture the store and the clock by reference, so both must outlive the router
    // that keeps the handlers.
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    // Archiving, deleting, undoing and the changes to an existing category accept bodies up to
    // 4096 bytes. Creating or revising a template, or creating a category, may carry a whole list,
    // so these get 256 KiB.
    const http::RouteOptions small{.maxBody = 4096};
    const http::RouteOptions draftBody{.maxBody = 256 * 1024};

    r.post("/api/journal/templates", draftBody, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        return http::Response::json(savedJson(store.write(
            [&](SQLite::Database& db) { return createTemplate(db, req.user().value, body, clock.nowMs()); })));
    });
    r.get("/api/journal/templates/{id:key}", {}, [&store](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        return store.read([&](SQLite::Database& db) {
            // The shape is loaded for the requesting user alone, so another user's template id
            // isn't found and ends in the same 404 as one that doesn't exist.
            const auto shape = loadShape(db, req.user().value);
            const auto* t = shape.templateById(id);
            if (!t) throw http::HttpError(404, "Ce modèle n'existe pas dans ton journal.");
            json versions = json::array();
            // loadShape sorts versions by template and then by ascending number, so walking
            // backwards lists this template's versions newest first.
            for (auto it = shape.versions.rbegin(); it != shape.versions.rend(); ++it)
                if (it->templateId == id) versions.push_back(versionJson(*it));
            return http::Response::json({{"template", templateJson(*t)}, {"versions", versions}});
        });
    });
    r.add(http::Method::put, "/api/journal/templates/{id:key}", draftBody, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = req.object();
        return http::Response::json(savedJson(store.write(
            [&](SQLite::Database& db) { return reviseTemplate(db, req.user().value, id, body, clock.nowMs()); })));
    });
    r.post("/api/journal/templates/{id:key}/archive", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = req.object();
        // The null default makes a missing key fail the same test as a value of the wrong type.
        // Without that test, get<bool> below would throw a JSON type error in place of the 422
        // that names the field.
        const auto archived = body.value("archived", json(nullptr));
        if (!archived.is_boolean())
            throw http::HttpError(422, "Dis s'il faut archiver.", {{"archived", "Oui ou non est attendu."}});
        return http::Response::json(templateJson(store.write([&](SQLite::Database& db) {
            return archiveTemplate(db, req.user().value, id, archived.get<bool>(), clock.nowMs());
        })));
    });
    r.post("/api/journal/templates/{id:key}/delete", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        // The body is read, but nothing in it affects the deletion.
        req.object();
        store.write([&](SQLite::Database& db) { deleteTemplate(db, req.user().value, id, clock.nowMs()); });
        return http::Response::json({{"deleted", true}});
    });

    r.post("/api/journal/categories", draftBody, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        return http::Response::json(categoryJson(store.write(
            [&](SQLite::Database& db) { return createCategoryFromBody(db, req.user().value, body, clock.nowMs()); })));
    });
    r.add(http::Method::put, "/api/journal/categories/{id:key}", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = req.object();
        return http::Response::json(categoryJson(store.write(
            [&](SQLite::Database& db) { return changeCategory(db, req.user().value, id, body, clock.nowMs()); })));
    });
    r.post("/api/journal/categories/{id:key}/values", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = req.object();
        return http::Response::json(categoryJson(store.write(
            [&](SQLite::Database& db) { return addValueFromBody(db, req.user().value, id, body, clock.nowMs()); })));
    });
    // The path carries both the category and the value, and both ids are passed on. The reply is
    // the whole category, as with the other category changes, so the client can replace its copy
    // in one go.
    r.add(http::Method::put, "/api/journal/categories/{id:key}/values/{value:key}", small,
          [&store, &clock](const http::Request& req) {
              const auto id = std::string(req.param("id"));
              const auto value = std::string(req.param("value"));
              const auto body = req.object();
              return http::Response::json(categoryJson(store.write([&](SQLite::Database& db) {
                  return changeValue(db, req.user().value, id, value, body, clock.nowMs());
              })));
          });
    r.post("/api/journal/categories/{id:key}/merge", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = req.object();
        // A merge touches a category and the entries that use it, so the reply adds the history
        // batch id and the number of entries to the category.
        const auto m = store.write([&](SQLite::Database& db) { return mergeValues(db, req.user().value, id, body, clock.nowMs()); });
        return http::Response::json({{"category", categoryJson(m.category)}, {"historyBatchId", m.batchId}, {"entries", m.entries}});
    });

    r.post("/api/journal/history/{id:key}/undo", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        req.object();
        // The undo answers with three things: what was undone, the history record of the undo
        // itself, and the list of records it concerns, each turned into JSON by historyJson.
        const auto u = store.write([&](SQLite::Database& db) { return undoHistory(db, req.user().value, id, clock.nowMs()); });
        json records = json::array();
        for (const auto& rec : u.records) records.push_back(historyJson(rec));
        return http::Response::json({{"undone", u.undone}, {"history", historyJson(u.undo)}, {"records", records}});
    });
}

}  // namespace tavro::journal

/*
 * Registers the journal's HTTP routes and turns requests into store calls and JSON replies. A
 * handler typically checks its input, works inside store.read or store.write with the user id of
 * the request, then builds the reply; a refusal is an HttpError, which may also be thrown from
 * inside the store callback. Bodies with several fields gather their issues first, and failOn
 * throws them together. Entries, views and queries are read against the user's shape, loaded by
 * loadShape. Only install is visible outside, and it also hooks the erasure of a user.
 */
#include "journal/journal_area.h"

#include <set>

#include "app/areas.h"
#include "http/error.h"
#include "journal/journal_catalogue.h"
#include "journal/journal_export.h"
#include "journal/import/import_area.h"
#include "journal/journal_figures.h"
#include "journal/journal_ids.h"
#include "journal/journal_image.h"
#include "journal/journal_query.h"
#include "journal/journal_proposals.h"
#include "journal/journal_records.h"
#include "journal/journal_seed.h"
#include "journal/journal_store.h"
#include "rules/utf8.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

constexpr const char* kUnknownEntry = "Cette entrée n'est pas dans ton journal.";
constexpr const char* kUnknownView = "Cette vue n'existe pas.";

// The issue is attached to the path given, so the reply says which field is at fault. A missing
// name and an unknown one have separate texts but the same status.
Zone zoneOf(const std::optional<std::string>& name, const std::string& path = "timeZone") {
    if (!name) throw http::HttpError(422, "Le fuseau horaire manque.", {{path, "Le fuseau horaire manque."}});
    auto zone = Zone::find(*name);
    if (!zone) throw http::HttpError(422, "Fuseau horaire inconnu.", {{path, "Fuseau horaire inconnu."}});
    return *zone;
}

// A malformed id gets the same 404 and text as an entry that is not there, before any access to
// the database.
std::string entryParam(const http::Request& req) {
    const auto id = std::string(req.param("id"));
    if (!isJournalId("je_", id)) throw http::HttpError(404, kUnknownEntry);
    return id;
}

// Does nothing when the list is empty, so it can be called after any group of checks. The code
// after the call relies on those checks having passed.
void failOn(const std::vector<http::Issue>& issues, const char* text) {
    if (!issues.empty()) throw http::HttpError(422, text, issues);
}

// A saved view's body (create and update): name, view, filters, columns, sort.
SavedView readSavedView(const json& body, const JournalShape& shape) {
    // Problems are gathered, not thrown one by one, so a single reply names them all. An unknown
    // key is an issue as well, which also refuses an id in the body: the update route takes it
    // from the path.
    std::vector<http::Issue> issues;
    static const std::set<std::string> keys{"name", "view", "filters", "columns", "sort"};
    for (const auto& [k, v] : body.items())
        if (!keys.contains(k)) issues.push_back({k, "Clé inconnue : « " + k + " »."});
    SavedView v;
    const auto name = body.value("name", json(nullptr));
    // A name of another type is treated as empty and gets the same message as a missing one.
    std::string text = name.is_string() ? name.get<std::string>() : "";
    const auto first = text.find_first_not_of(" \t");
    text = first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t") - first + 1);
    // 80 code points take at most 320 bytes in UTF-8, so the byte test settles very long texts
    // without counting them.
    if (text.empty())
        issues.push_back({"name", "Donne un nom à la vue."});
    else if (text.size() > 320 || rules::codePoints(text) > 80)
        issues.push_back({"name", "80 caractères au plus."});
    v.name = text;
    // These three calls matter here for the issues they add; their results are dropped and the
    // JSON itself is what the view keeps.
    readViewSpec(body.value("view", json(nullptr)), issues);
    readFilters(body.value("filters", json::object()), shape, issues);
    readSort(body.value("sort", json(nullptr)), shape, issues);
    const auto columns = body.value("columns", json(nullptr));
    if (!columns.is_null()) {
        // json::value throws on anything but an object, so this is called only in the object
        // branch below. A missing list reads as null and is an issue: when columns is given, both
        // hidden and order are required, each with at most 200 field ids.
        auto fieldList = [&](const char* key) {
            const auto list = columns.value(key, json(nullptr));
            if (!list.is_array() || list.size() > 200 ||
                !std::all_of(list.begin(), list.end(),
                             [](const json& e) { return e.is_string() && isFieldId(e.get<std::string>()); }))
                issues.push_back({std::string("columns.") + key, "Une liste de champs est attendue."});
        };
        if (!columns.is_object())
            issues.push_back({"columns", "Un objet est attendu."});
        else {
            fieldList("hidden");
            fieldList("order");
        }
    }
    // Must come before the copies below: operator[] on a const object needs the key to exist, and
    // hidden and order are known to be there only once fieldList has raised nothing.
    failOn(issues, "La vue ne convient pas.");
    v.view = body["view"];
    v.filters = body.value("filters", json::object());
    // Rebuilt from its two lists, so any other key inside columns is dropped without an issue.
    v.columns = columns.is_null() ? json(nullptr) : json{{"hidden", columns["hidden"]}, {"order", columns["order"]}};
    v.sort = body["sort"];
    return v;
}

// Adds the user's own data to the object returned by catalogueJson; a key set here replaces one of
// the same name. The arrays are created before their loops, so a user without templates,
// categories or views gets empty lists and not missing keys. The empty flag looks at templates
// alone.
json overviewJson(SQLite::Database& db, const std::string& userId, bool hasKey) {
    const auto shape = loadShape(db, userId);
    auto out = catalogueJson();
    out["empty"] = shape.templates.empty();
    out["templates"] = json::array();
    for (const auto& t : shape.templates) out["templates"].push_back(templateJson(t));
    out["categories"] = json::array();
    for (const auto& c : shape.categories) out["categories"].push_back(categoryJson(c));
    out["savedViews"] = json::array();
    for (const auto& v : listViews(db, userId)) out["savedViews"].push_back(savedViewJson(v));
    out["settings"] = readSettings(db, userId);
    const auto counts = countEntries(db, userId);
    out["counts"] = {{"entries", counts.entries}, {"drafts", counts.drafts}, {"trash", counts.trash}};
    out["hasKey"] = hasKey;
    return out;
}

void installEntryRoutes(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    // Two body limits: 4096 bytes for routes that take ids or no content, 512 KB for those that
    // take a whole entry. The handlers below keep references to store and clock and run after this
    // function has returned, so both must outlive the router.
    const http::RouteOptions small{.maxBody = 4096};
    const http::RouteOptions entryBody{.maxBody = 512 * 1024};

    // Works out the figures of an entry that is still being typed: it runs in store.read and
    // creates no entry.
    r.post("/api/journal/compute", entryBody, [&store](const http::Request& req) {
        const auto body = req.object();
        return store.read([&](SQLite::Database& db) {
            const auto shape = loadShape(db, req.user().value);
            const auto t = body.value("templateId", json(nullptr));
            const auto v = body.value("templateVersion", json(nullptr));
            // The types are tested before get, which would throw on another type. A missing,
            // mistyped or unknown template or version ends in the same 422.
            const auto* version = t.is_string() && v.is_number_integer()
                                      ? shape.version(t.get<std::string>(), v.get<int>())
                                      : nullptr;
            if (!version)
                throw http::HttpError(422, "Ce modèle n'existe pas dans ton journal.",
                                      {{"templateId", "Ce modèle n'existe pas dans ton journal."}});
            json probe = body;
            probe.erase("templateId");
            probe.erase("templateVersion");
            if (!probe.contains("eventMs")) probe["eventMs"] = 0;
            probe["status"] = "draft";
            // Built from five chosen keys, so the rest of the body does not reach readEntryInput,
            // and the status is draft whatever the client sent. An absent eventMs has become 0
            // just above.
            const auto in = readEntryInput(
                json{{"templateId", t}, {"templateVersion", v}, {"eventMs", probe["eventMs"]},
                     {"values", body.value("values", json::object())}, {"status", "draft"}},
                shape, ownedLookup(db, req.user().value), nullptr);
            return http::Response::json({{"computed", computedJson(computeFigures(*version, in.values))}});
        });
    });

    r.post("/api/journal/entries", entryBody, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        const auto& user = req.user().value;
        const auto proposal = proposalOf(body);
        std::optional<std::string> given;
        // The search for the proposal, the creation and the note that links them share one write.
        // Split apart, two requests for the same proposal could both find it unused and make two
        // entries. An empty result means the proposal had already been used, and given then holds
        // the id of its entry.
        const auto entry = store.write([&](SQLite::Database& db) -> std::optional<JournalEntry> {
            if (proposal && (given = entryOfProposal(db, user, *proposal))) return std::nullopt;
            const auto shape = loadShape(db, user);
            const auto in = readEntryInput(body, shape, ownedLookup(db, user), nullptr);
            auto made = createEntry(db, user, shape, in, "manual", clock.nowMs());
            if (proposal) rememberProposal(db, user, *proposal, made.id);
            return made;
        });
        // The 409 carries the id of the existing entry, so the client can go to it. given has a
        // value here, as it is the only way to an empty result.
        if (!entry)
            return http::Response::json(
                {{"error", "Cette proposition a déjà donné une entrée."}, {"issues", json::array()}, {"entryId", *given}},
                409);
        return http::Response::json(entryJson(*entry));
    });

    r.post("/api/journal/entries/save", small, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        const auto list = body.value("entryIds", json(nullptr));
        // All elements must be strings before the conversion to a vector of strings, which would
        // throw on a mixed list. An empty list passes.
        if (!list.is_array() || list.size() > 500 ||
            !std::all_of(list.begin(), list.end(), [](const json& e) { return e.is_string(); }))
            throw http::HttpError(422, "La liste des entrées ne convient pas.",
                                  {{"entryIds", "Une liste d'identifiants est attendue."}});
        const auto ids = list.get<std::vector<std::string>>();
        const auto saved = store.write([&](SQLite::Database& db) {
            return saveEntries(db, req.user().value, loadShape(db, req.user().value), ids, clock.nowMs());
        });
        // historyBatchId is null when the save produced no history batch.
        return http::Response::json(
            {{"saved", saved.saved}, {"historyBatchId", saved.batchId ? json(*saved.batchId) : json(nullptr)}});
    });

    // The id and the zone are checked before the store is opened. An entry in the trash is
    // returned as well, since its status is not tested here, unlike in the update route.
    r.get("/api/journal/entries/{id:key}", {}, [&store](const http::Request& req) {
        const auto id = entryParam(req);
        const auto zone = zoneOf(req.query("timeZone"));
        const auto& user = req.user().value;
        return store.read([&](SQLite::Database& db) {
            const auto e = readEntry(db, user, id);
            if (!e) throw http::HttpError(404, kUnknownEntry);
            const auto shape = loadShape(db, user);
            // The version stored with the entry and its template are looked up separately; either
            // may be missing from the shape and is then null in the reply.
            const auto* version = shape.version(e->templateId, e->templateVersion);
            const auto* tpl = shape.templateById(e->templateId);
            json history = json::array();
            for (const auto& h : historyOfTarget(db, user, "entry", id)) history.push_back(historyJson(h));
            return http::Response::json({{"entry", listedEntryJson(*e, shape, zone)},
                                         {"version", version ? versionJson(*version) : json(nullptr)},
                                         {"template", tpl ? templateJson(*tpl) : json(nullptr)},
                                         {"history", history}});
        });
    });

    r.add(http::Method::put, "/api/journal/entries/{id:key}", entryBody,
          [&store, &clock](const http::Request& req) {
              const auto id = entryParam(req);
              const auto body = req.object();
              const auto& user = req.user().value;
              const auto entry = store.write([&](SQLite::Database& db) {
                  const auto before = readEntry(db, user, id);
                  // A trashed entry answers as unknown here, so it has to be restored before it
                  // can be edited.
                  if (!before || before->status == "deleted") throw http::HttpError(404, kUnknownEntry);
                  const auto shape = loadShape(db, user);
                  // Takes the template and version from the stored entry, so an edit is read
                  // against the version the entry already has, not against the template's latest.
                  EntryInput fixed;
                  fixed.templateId = before->templateId;
                  fixed.templateVersion = before->templateVersion;
                  const auto in = readEntryInput(body, shape, ownedLookup(db, user), &fixed);
                  // Dereferenced without a test because the entry was found a few lines above, in
                  // the same write. Moving that search out of the callback would break this.
                  return *updateEntry(db, user, shape, id, in, clock.nowMs());
              });
              return http::Response::json(entryJson(entry));
          });

    // Moves the entry to the trash; the purge route is the one that removes it. The body is read
    // but its fields are ignored, as the id comes from the path.
    r.post("/api/journal/entries/{id:key}/delete", small, [&store, &clock](const http::Request& req) {
        const auto id = entryParam(req);
        req.object();
        const auto e = store.write([&](SQLite::Database& db) { return trashEntry(db, req.user().value, id, clock.nowMs()); });
        if (!e) throw http::HttpError(404, kUnknownEntry);
        return http::Response::json(entryJson(*e));
    });

    r.post("/api/journal/entries/{id:key}/restore", small, [&store, &clock](const http::Request& req) {
        const auto id = entryParam(req);
        req.object();
        const auto e = store.write([&](SQLite::Database& db) {
            // Expired entries go first, in the same write, so one that has outstayed its time in
            // the trash cannot be brought back just because nothing had purged it yet.
            purgeExpired(db, clock.nowMs());
            return restoreEntry(db, req.user().value, id, clock.nowMs());
        });
        if (!e) throw http::HttpError(404, "Cette entrée n'est pas dans ta corbeille.");
        return http::Response::json(entryJson(*e));
    });

    // Removing an entry for good takes two steps, delete then purge: one that is still in the
    // journal gets a 409, and an unknown one a 404.
    r.post("/api/journal/entries/{id:key}/purge", small, [&store, &clock](const http::Request& req) {
        const auto id = entryParam(req);
        req.object();
        const auto outcome = store.write([&](SQLite::Database& db) { return purgeEntry(db, req.user().value, id, clock.nowMs()); });
        if (outcome == Purge::unknown) throw http::HttpError(404, kUnknownEntry);
        if (outcome == Purge::notInTrash)
            throw http::HttpError(409, "Seule une entrée de la corbeille peut être supprimée définitivement.");
        return http::Response::json({{"purged", true}});
    });

    r.get("/api/journal/trash", {}, [&store, &clock](const http::Request& req) {
        const auto zone = zoneOf(req.query("timeZone"));
        const auto& user = req.user().value;
        // The purge needs a write and the list only a read, hence two calls in this order: expired
        // entries are gone before the list is made. The zone is checked earlier, so a request with
        // a bad zone purges nothing.
        store.write([&](SQLite::Database& db) { purgeExpired(db, clock.nowMs()); });
        return store.read([&](SQLite::Database& db) {
            const auto shape = loadShape(db, user);
            json list = json::array();
            for (const auto& e : trashList(db, user)) {
                auto item = listedEntryJson(e, shape, zone);
                // The deletion time plus trashDays days in milliseconds, or null without a
                // deletion time. purgeAfterDays gives the same delay in days.
                item["purgeAtMs"] = e.deletedMs ? json(*e.deletedMs + Limits::trashDays * kDayMs) : json(nullptr);
                item["purgeAfterDays"] = Limits::trashDays;
                list.push_back(item);
            }
            return http::Response::json({{"entries", list}});
        });
    });
}

void installQueryRoutes(app::Areas& a) {
    auto& store = a.store;
    auto& r = a.router;
    r.post("/api/journal/query", {.maxBody = 64 * 1024}, [&store](const http::Request& req) {
        const auto body = req.object();
        const auto& user = req.user().value;
        // The checks run inside the read because filters and sort are judged against the user's
        // shape.
        return store.read([&](SQLite::Database& db) {
            const auto shape = loadShape(db, user);
            std::vector<http::Issue> issues;
            QueryRequest q;
            q.view = readViewSpec(body.value("view", json(nullptr)), issues);
            q.filters = readFilters(body.value("filters", json::object()), shape, issues);
            // The default, most recent event first, applies only when the key is absent: an
            // explicit null reaches readSort as null.
            q.sort = readSort(body.value("sort", json{{"key", "event"}, {"dir", "desc"}}), shape, issues);
            const auto offset = body.value("offset", json(0));
            const auto limit = body.value("limit", json(100));
            // The type is tested first, so get is not called on a text or an object. q keeps its
            // former value when the check fails, which does not matter as failOn then ends the
            // request.
            if (!offset.is_number_integer() || offset.get<std::int64_t>() < 0)
                issues.push_back({"offset", "Un entier positif est attendu."});
            else
                q.offset = offset.get<std::int64_t>();
            if (!limit.is_number_integer() || limit.get<std::int64_t>() < 1 ||
                limit.get<std::int64_t>() > Limits::maxQueryLimit)
                issues.push_back({"limit", "Entre 1 et 200 entrées par page."});
            else
                q.limit = limit.get<std::int64_t>();
            std::optional<Zone> zone;
            const auto tz = body.value("timeZone", json(nullptr));
            // Assigns zone inside the condition, after the type test. A failed search adds an
            // issue, so past failOn the zone has a value, and the dereferences below depend on
            // that.
            if (!tz.is_string() || !(zone = Zone::find(tz.get<std::string>())))
                issues.push_back({"timeZone", "Fuseau horaire inconnu."});
            failOn(issues, "La requête du journal ne convient pas.");
            const auto outcome = runQuery(db, user, shape, q, *zone);
            // scopeLabels receives the same query and zone as runQuery, so the labels describe the
            // entries that were searched.
            auto out = queryResultJson(outcome, scopeLabels(db, user, shape, q, *zone), shape, *zone);
            out["offset"] = q.offset;
            return http::Response::json(out);
        });
    });
}

void installJournalRoutes(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    const http::RouteOptions small{.maxBody = 4096};
    const http::RouteOptions viewBody{.maxBody = 64 * 1024};

    r.get("/api/journal", {}, [&store](const http::Request& req) {
        return store.read([&](SQLite::Database& db) {
            // The engine's AI is simulated: no provider key, so no agent feature is offered.
            return http::Response::json(overviewJson(db, req.user().value, true));
        });
    });

    r.post("/api/journal/starters", small, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        const auto list = body.value("starterIds", json(nullptr));
        // The number of ids has no limit of its own; the 4096-byte body bounds it. An empty list
        // passes.
        if (!list.is_array() || !std::all_of(list.begin(), list.end(), [](const json& e) { return e.is_string(); }))
            throw http::HttpError(422, "Le choix des modèles ne convient pas.",
                                  {{"starterIds", "Une liste de modèles de départ est attendue."}});
        const auto made = store.write([&](SQLite::Database& db) {
            return createStarters(db, req.user().value, list.get<std::vector<std::string>>(), clock.nowMs());
        });
        json templates = json::array(), categories = json::array();
        for (const auto& t : made.templates) templates.push_back(templateJson(t));
        for (const auto& c : made.categories) categories.push_back(categoryJson(c));
        return http::Response::json({{"templates", templates},
                                     {"categories", categories},
                                     {"historyBatchId", made.batchId ? json(*made.batchId) : json(nullptr)}});
    });

    r.post("/api/journal/views", viewBody, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        const auto& user = req.user().value;
        // The view is checked inside the write, against the shape as it stands when the view is
        // stored. A refusal throws out of the callback before createView runs.
        const auto v = store.write([&](SQLite::Database& db) {
            return createView(db, user, readSavedView(body, loadShape(db, user)), clock.nowMs());
        });
        return http::Response::json(savedViewJson(v));
    });

    r.add(http::Method::put, "/api/journal/views/{id:key}", viewBody, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = req.object();
        const auto& user = req.user().value;
        // Same checks as for a new view, so the body has to be complete and not just the changed
        // keys. The id is set afterwards from the path, and an empty result from updateView
        // becomes a 404.
        const auto v = store.write([&](SQLite::Database& db) {
            auto view = readSavedView(body, loadShape(db, user));
            view.id = id;
            return updateView(db, user, view, clock.nowMs());
        });
        if (!v) throw http::HttpError(404, kUnknownView);
        return http::Response::json(savedViewJson(*v));
    });

    r.post("/api/journal/views/{id:key}/delete", small, [&store, &clock](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        req.object();
        if (!store.write([&](SQLite::Database& db) { return deleteView(db, req.user().value, id, clock.nowMs()); }))
            throw http::HttpError(404, kUnknownView);
        return http::Response::json({{"deleted", true}});
    });

    // Answers for a batch or for a target. When both are given the batch wins and the target is
    // ignored; with neither, or a target without a colon, the reply is a 422.
    r.get("/api/journal/history", {}, [&store](const http::Request& req) {
        const auto batch = req.query("batch");
        const auto target = req.query("target");
        return store.read([&](SQLite::Database& db) {
            std::vector<HistoryRecord> records;
            if (batch)
                records = historyOfBatch(db, req.user().value, *batch);
            else if (target && target->find(':') != std::string::npos) {
                // Splits at the first colon: "entry:je_1" asks for type "entry" and id "je_1". Any
                // later colon stays in the id.
                const auto colon = target->find(':');
                records = historyOfTarget(db, req.user().value, target->substr(0, colon), target->substr(colon + 1));
            } else
                throw http::HttpError(422, "Donne un lot ou une cible.",
                                      {{"target", "Un lot (batch) ou une cible (type:id) est attendu."}});
            json list = json::array();
            for (const auto& h : records) list.push_back(historyJson(h));
            return http::Response::json({{"history", list}});
        });
    });

    r.get("/api/journal/settings", {}, [&store](const http::Request& req) {
        return store.read([&](SQLite::Database& db) { return http::Response::json(readSettings(db, req.user().value)); });
    });

    r.add(http::Method::put, "/api/journal/settings", small, [&store, &clock](const http::Request& req) {
        const auto body = req.object();
        const auto& user = req.user().value;
        // An absent autoEntries reads as null and is refused below, so the settings cannot be
        // saved with an empty body.
        const auto autoEntries = body.value("autoEntries", json(nullptr));
        std::vector<http::Issue> issues;
        for (const auto& [k, v] : body.items())
            if (k != "autoEntries") issues.push_back({k, "Clé inconnue : « " + k + " »."});
        if (!autoEntries.is_object()) issues.push_back({"autoEntries", "Un objet est attendu."});
        // The object test comes first because json::value throws on other types. When autoEntries
        // is not an object, both parts become null and the missing list adds a second issue.
        const auto tpl = autoEntries.is_object() ? autoEntries.value("templateId", json(nullptr)) : json(nullptr);
        const auto disabled = autoEntries.is_object() ? autoEntries.value("disabledStrategies", json(nullptr)) : json(nullptr);
        if (!tpl.is_null() && !tpl.is_string()) issues.push_back({"autoEntries.templateId", "Un modèle est attendu."});
        // The list is required, even if empty, while templateId may be null or absent.
        if (!disabled.is_array() || disabled.size() > 1000 ||
            !std::all_of(disabled.begin(), disabled.end(), [](const json& e) { return e.is_string(); }))
            issues.push_back({"autoEntries.disabledStrategies", "Une liste de stratégies est attendue."});
        failOn(issues, "Les réglages ne conviennent pas.");
        const auto out = store.write([&](SQLite::Database& db) {
            // Needs the user's shape, so it runs inside the write, before anything is stored. The
            // template must have a latest version and that version must be a trade. A null
            // template skips the check and is stored as null.
            if (tpl.is_string()) {
                const auto shape = loadShape(db, user);
                const auto* t = shape.templateById(tpl.get<std::string>());
                if (!t || !t->latest || !t->latest->isTrade)
                    throw http::HttpError(422, "Les réglages ne conviennent pas.",
                                          {{"autoEntries.templateId", "Choisis un modèle de trade de ton journal."}});
            }
            // Drops duplicates and keeps the first of each in the order received: "a", "b", "a"
            // becomes "a", "b". The search is linear, which the cap of 1000 names keeps bounded.
            std::vector<std::string> unique;
            for (const auto& s : disabled)
                if (std::find(unique.begin(), unique.end(), s.get<std::string>()) == unique.end())
                    unique.push_back(s.get<std::string>());
            return writeSettings(db, user, {{"templateId", tpl}, {"disabledStrategies", unique}}, clock.nowMs());
        });
        return http::Response::json(out);
    });

    r.get("/api/journal/imports", {}, [&store](const http::Request& req) {
        return store.read([&](SQLite::Database& db) { return http::Response::json({{"imports", listImports(db, req.user().value)}}); });
    });
}

// Declared ahead because the upload route calls it before its definition. An empty result means
// the header could not be accepted; an absent header gives a default name.
std::optional<std::string> fileName(const std::optional<std::string>& header);

// The name never decides the type: whatever extension it carries, the bytes' own is put on.
std::string withSniffedExtension(const std::string& name, const std::string& mediaType) {
    // The part after the slash serves as the extension: "image/webp" gives "webp". JPEG is the
    // exception, written "jpg".
    const std::string ext = mediaType == "image/jpeg" ? "jpg" : mediaType.substr(mediaType.find('/') + 1);
    const auto dot = name.rfind('.');
    // Only the last extension is replaced: "photo.old.png" with JPEG bytes becomes
    // "photo.old.jpg". A dot in first place does not start an extension, so ".png" becomes
    // ".png.jpg".
    const auto base = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    return (base.empty() ? std::string("capture") : base) + "." + ext;
}

void installFileRoutes(app::Areas& a) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    r.post("/api/journal/attachments", {.maxBody = static_cast<std::size_t>(Limits::maxCaptureBytes)},
           [&store, &clock](const http::Request& req) {
               const auto body = req.body();
               // The format and the dimensions come from the bytes, not from the request's
               // headers. Each refusal comes before the write: 415 for another format, 422 when
               // either side is too long, 400 for a name that does not decode.
               const auto info = sniffImage(body);
               if (!info)
                   throw http::HttpError(415, "Ce fichier n'est pas une image PNG, JPEG, GIF ou WebP.");
               if (info->width > Limits::maxCaptureSide || info->height > Limits::maxCaptureSide)
                   throw http::HttpError(422, "Image trop grande : 8000 pixels de côté au plus.",
                                         {{"file", "8000 pixels de côté au plus."}});
               const auto name = fileName(req.header("X-File-Name"));
               if (!name) throw http::HttpError(400, "Le nom du fichier est mal encodé.");
               Attachment meta;
               meta.name = withSniffedExtension(*name, info->mediaType);
               meta.mediaType = info->mediaType;
               meta.width = info->width;
               meta.height = info->height;
               meta.createdMs = clock.nowMs();
               const auto made = store.write([&](SQLite::Database& db) { return addAttachment(db, req.user().value, meta, body); });
               return http::Response::json(attachmentJson(made));
           });
    r.get("/api/journal/attachments/{id:key}", {}, [&store](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        // Not const, so that the bytes can be moved into the response and not copied.
        auto found = store.read([&](SQLite::Database& db) { return readAttachment(db, req.user().value, id); });
        if (!found) throw http::HttpError(404, "Fichier introuvable.");
        auto out = http::Response::raw(std::move(found->bytes), found->meta.mediaType);
        // nosniff holds the browser to the stored media type, which is the one found in the bytes
        // at upload. The next header keeps a user's captures out of shared and local caches.
        out.header("X-Content-Type-Options", "nosniff");
        out.header("Cache-Control", "private, no-store");
        return out;
    });
    r.get("/api/journal/export", {}, [&store](const http::Request& req) {
        const auto zone = zoneOf(req.query("timeZone"));
        // Captures are included unless the parameter is exactly "false": leaving it out or sending
        // "0" keeps them.
        const bool captures = req.query("captures") != std::optional<std::string>("false");
        const auto& user = req.user().value;
        auto zip = store.read([&](SQLite::Database& db) { return buildExport(db, user, loadShape(db, user), zone, captures); });
        // No archive means the size limit was passed; the message tells the user how to get a
        // smaller one, which is captures=false.
        if (!zip)
            throw http::HttpError(409, "L'export avec les captures dépasse 64 Mo : exporte-le sans les captures.");
        auto out = http::Response::raw(std::move(*zip), "application/zip");
        out.header("Content-Disposition", "attachment; filename=\"journal-tavro.zip\"");
        return out;
    });
}

// The X-File-Name header: percent-encoded UTF-8, one line, at most 200 characters; the name is
// kept as a label only, never as a path.
std::optional<std::string> fileName(const std::optional<std::string>& header) {
    if (!header || header->empty()) return std::string("capture");
    std::string out;
    for (std::size_t i = 0; i < header->size(); ++i) {
        const char c = (*header)[i];
        if (c == '%') {
            // Two characters must follow the percent sign, so a name ending in "50%" is refused.
            // strtol must also consume both, which refuses "%G1". "%C3%A9t%C3%A9" decodes to
            // "été".
            if (i + 2 >= header->size()) return std::nullopt;
            const auto hex = header->substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (end != hex.c_str() + 2) return std::nullopt;
            out += static_cast<char>(v);
            i += 2;
        } else {
            out += c;
        }
    }
    // Runs on the decoded text, so a line break written as "%0A" is caught as well. The loop
    // variable is unsigned on purpose: where char is signed, the bytes of accented letters would
    // be negative, fall below 0x20 and be refused.
    for (unsigned char c : out)
        if (c < 0x20 || c == 0x7F) return std::nullopt;
    if (out.size() > 800) return std::nullopt;
    return out;
}

}  // namespace

// Called to set up the whole area; the routes work only with what they captured from a.
void install(app::Areas& a) {
    installJournalRoutes(a);
    installShapeRoutes(a);
    installEntryRoutes(a);
    installQueryRoutes(a);
    installFileRoutes(a);
    installSeedTool(a);
    import::install(a);
    auto& store = a.store;
    // Erases the user's journal data in one write when the application reports that the user is
    // gone. The callback keeps a reference to store, which must live as long as the list it is
    // added to.
    a.userErased.push_back([&store](const std::string& userId) {
        store.write([&](SQLite::Database& db) { eraseUser(db, userId); });
    });
}

}  // namespace tavro::journal

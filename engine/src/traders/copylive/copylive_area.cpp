/*
 * Wires live copies into the application: builds one CopyLiveService on the shared store, clock,
 * execution service and trader universe, then exposes it through routes, a worker and an
 * account-erasure hook. Each copy route passes the request's user together with the copy's id, so
 * ownership is checked in the service rather than here. The worker first resumes the copies left
 * running, then calls tick() about once a second; requests and worker share the one service
 * object, whose mutex orders the calls that change a copy. The two CSV routes format the same JSON
 * that events() and read() return.
 */
#include "traders/copylive/copylive_area.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/areas.h"
#include "http/error.h"
#include "log/log.h"
#include "traders/copylive/copylive_csv.h"
#include "traders/copylive/copylive_service.h"

namespace tavro::traders::copylive {
namespace {

using nlohmann::json;

constexpr auto kTickEvery = std::chrono::milliseconds(1000);

// An absent or empty parameter gives nullopt, so the caller applies its own default. stoll stops
// at the first character that is not a digit, hence the comparison with the full length: "12abc"
// uses 2 characters of 5, and the catch that handles overflow turns it into the same 400.
std::optional<std::int64_t> integerQuery(const http::Request& req, const char* key) {
    const auto text = req.query(key);
    if (!text || text->empty()) return std::nullopt;
    try {
        std::size_t used = 0;
        const auto v = std::stoll(std::string(*text), &used);
        if (used != text->size()) throw std::invalid_argument(key);
        return v;
    } catch (const std::exception&) {
        throw http::HttpError(400, "Paramètre « " + std::string(key) + " » : nombre entier attendu.");
    }
}

http::Response csv(std::string body, const std::string& name) {
    auto out = http::Response::raw(std::move(body), "text/csv; charset=utf-8");
    out.header("Content-Disposition", "attachment; filename=\"" + name + "\"");
    return out;
}

}  // namespace

void install(app::Areas& a, const TraderUniverse& universe) {
    // The pointer is dereferenced on the next line, so a wrong installation order fails at
    // start-up with a clear message.
    if (!a.execution) throw std::logic_error("copylive: the execution area comes first");
    auto& service = a.own<CopyLiveService>(a.store, a.clock, *a.execution, universe);
    auto& r = a.router;
    const http::RouteOptions small{.maxBody = 64 * 1024};
    const auto id = [](const http::Request& req) { return std::string(req.param("id")); };

    r.get("/api/copy/live", {}, [&service](const http::Request& req) {
        return http::Response::json(service.overview(req.user().value));
    });
    r.post("/api/copy/live/preflight", small, [&service](const http::Request& req) {
        return http::Response::json(service.preflight(req.user().value, req.object()));
    });
    r.post("/api/copy/live/start", small, [&service](const http::Request& req) {
        return http::Response::json(service.start(req.user().value, req.object()));
    });
    r.get("/api/copy/live/{id:key}", {}, [&service, id](const http::Request& req) {
        return http::Response::json(service.read(req.user().value, id(req)));
    });
    r.get("/api/copy/live/{id:key}/events", {}, [&service, id](const http::Request& req) {
        // Out-of-range limits are brought back into range instead of refused: 0 becomes 1, 9000
        // becomes 500, and no limit gives 50.
        const auto limit = std::clamp<std::int64_t>(integerQuery(req, "limit").value_or(50), 1, 500);
        return http::Response::json(
            service.events(req.user().value, id(req), static_cast<int>(limit), integerQuery(req, "before")));
    });
    r.post("/api/copy/live/{id:key}/pause", {}, [&service, id](const http::Request& req) {
        req.object();
        return http::Response::json(service.pause(req.user().value, id(req), true));
    });
    r.post("/api/copy/live/{id:key}/resume", {}, [&service, id](const http::Request& req) {
        req.object();
        return http::Response::json(service.pause(req.user().value, id(req), false));
    });
    r.post("/api/copy/live/{id:key}/stop", {}, [&service, id](const http::Request& req) {
        const auto body = req.object();
        // The comparison is strict: a missing key reads as null and the text "true" is not the
        // boolean, so both get the 422 and nothing is closed without an explicit request.
        if (body.value("closePositions", json()) != json(true))
            throw http::HttpError(422, "L'arrêt ferme les positions : « closePositions » doit valoir true.",
                                  {{"closePositions", "true attendu."}});
        return http::Response::json(service.stop(req.user().value, id(req)));
    });
    r.get("/api/copy/live/{id:key}/journal.csv", {}, [&service, id](const http::Request& req) {
        // One page far above the 500 allowed to clients stands for the whole journal. The events
        // come newest first and journalCsv turns them round.
        const auto all = service.events(req.user().value, id(req), 1'000'000, std::nullopt);
        return csv(journalCsv(all["events"]), "copie-journal-" + id(req) + ".csv");
    });
    r.get("/api/copy/live/{id:key}/positions.csv", {}, [&service, id](const http::Request& req) {
        const auto copy = service.read(req.user().value, id(req));
        return csv(positionsCsv(copy["positions"], copy["updatedMs"].get<std::int64_t>()),
                   "copie-positions-" + id(req) + ".csv");
    });

    a.workers.push_back([&service](std::stop_token stop) {
        // Must run before the first tick: a live step would replay the fills missed during the
        // stop one by one, and would move lastStepMs, which resumeAll needs to measure how long
        // the engine was down.
        service.resumeAll();
        while (!stop.stop_requested()) {
            try {
                service.tick();
            } catch (const std::exception& e) {
                // A copy whose step throws is already stopped inside tick(); what arrives here is
                // a failure around it, such as a save, and the loop carries on at the next turn.
                log::warn(std::string("copylive: step failed: ") + e.what());
            }
            std::this_thread::sleep_for(kTickEvery);
        }
    });
    a.userErased.push_back([&store = a.store](const std::string& userId) {
        store.write([&](SQLite::Database& db) {
            // Only the copies are deleted by name: their events follow through the ON DELETE
            // CASCADE of copy_live_events, which SQLite applies on connections where foreign keys
            // are enabled.
            SQLite::Statement d(db, "DELETE FROM copy_live_copies WHERE user_id = ?");
            d.bind(1, userId);
            d.exec();
        });
    });
}

}  // namespace tavro::traders::copylive

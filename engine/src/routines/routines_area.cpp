/*
 * Puts the routine service behind HTTP routes and drives its scheduler from a background worker.
 * Handlers check the shape of ids and query numbers, pass the signed-in user's id where the
 * service needs it, and wrap the result as JSON; the decisions are left to RoutineService. The
 * worker calls tick() about once a second until asked to stop, on the same service object the
 * handlers use. A hook also has the service erase a user's data when that user is erased.
 */
#include "routines/routines_area.h"

#include <charconv>
#include <condition_variable>
#include <mutex>

#include "app/areas.h"
#include "http/error.h"
#include "log/log.h"
#include "routines/routine_catalog.h"
#include "routines/routine_ids.h"

namespace tavro::routines {
namespace {

// An absent parameter gives the fallback, but one that is present must be a whole decimal integer.
// Empty text, "+5", "12a" and values beyond 64 bits all give a 422 naming the parameter.
std::int64_t integerQuery(const http::Request& req, const char* name, std::int64_t fallback) {
    const auto v = req.query(name);
    if (!v) return fallback;
    std::int64_t out = 0;
    const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    // from_chars stops at the first character it cannot use and still reports success, so "12a" is
    // caught only by comparing the end.
    if (ec != std::errc() || end != v->data() + v->size())
        throw http::HttpError(422, "Paramètre invalide.", {{name, "Nombre entier attendu."}});
    return out;
}

// An id of the wrong shape gets a 404, not a 422, and never reaches the service.
void checkRoutine(std::string_view id) {
    if (!isRoutineId(id)) throw http::HttpError(404, "Cette routine n'existe pas.");
}
void checkReport(std::string_view id) {
    if (!isReportId(id)) throw http::HttpError(404, "Ce rapport n'existe pas.");
}

}  // namespace

// The handlers, the worker and the erase hook all hold the service by reference, so it is owned by
// the Areas and not by this function. Without the worker nothing here calls tick(), and a caller
// can step the returned service itself.
RoutineService& install(app::Areas& a, ServiceOptions options, bool withWorker) {
    auto& service = a.own<RoutineService>(a.store, a.clock, options);
    auto& r = a.router;
    // 16 KiB, or 16384 bytes, for the routes that take a body.
    const http::RouteOptions small{.maxBody = 16 * 1024};
    using http::Request;
    using http::Response;
    using nlohmann::json;

    r.get("/api/routines/health", {}, [&service](const Request& req) {
        return Response::json(service.health(req.user().value));
    });
    r.get("/api/routines/limits", {}, [&service](const Request& req) {
        return Response::json(service.limits(req.user().value));
    });
    r.get("/api/routines/catalog", {}, [](const Request&) { return Response::json(catalogJson()); });
    r.get("/api/routines/routines", {}, [&service](const Request& req) {
        return Response::json(service.list(req.user().value));
    });
    r.post("/api/routines/routines", small, [&service](const Request& req) {
        return Response::json(service.create(req.user().value, req.object()));
    });
    r.add(http::Method::put, "/api/routines/routines/{id:key}", small, [&service](const Request& req) {
        checkRoutine(req.param("id"));
        return Response::json(service.save(req.user().value, std::string(req.param("id")), req.object()));
    });
    r.post("/api/routines/routines/{id:key}/pause", small, [&service](const Request& req) {
        checkRoutine(req.param("id"));
        // The body is read but its content is not used: the path alone says what to do. The other
        // routes that drop the result of object() work the same way.
        req.object();
        return Response::json(service.setEnabled(req.user().value, std::string(req.param("id")), false));
    });
    r.post("/api/routines/routines/{id:key}/resume", small, [&service](const Request& req) {
        checkRoutine(req.param("id"));
        req.object();
        return Response::json(service.setEnabled(req.user().value, std::string(req.param("id")), true));
    });
    r.post("/api/routines/routines/{id:key}/delete", small, [&service](const Request& req) {
        checkRoutine(req.param("id"));
        req.object();
        return Response::json(service.remove(req.user().value, std::string(req.param("id"))));
    });
    r.post("/api/routines/routines/{id:key}/run", small, [&service](const Request& req) {
        checkRoutine(req.param("id"));
        req.object();
        return Response::json(service.runNow(req.user().value, std::string(req.param("id"))));
    });
    r.get("/api/routines/reports", {}, [&service](const Request& req) {
        const auto routineId = req.query("routineId");
        // The filter is optional, but when given it must have the shape of a routine id.
        if (routineId) checkRoutine(*routineId);
        // The limit is clamped while still 64 bits wide, so the cast to int cannot overflow: 0
        // becomes 1, 1000 becomes 400, and no limit means 50.
        return Response::json(service.reports(req.user().value, integerQuery(req, "since", 0),
                                              static_cast<int>(std::clamp<std::int64_t>(
                                                  integerQuery(req, "limit", 50), 1, 400)),
                                              routineId));
    });
    r.post("/api/routines/reports/read-all", small, [&service](const Request& req) {
        req.object();
        return Response::json(service.markAllRead(req.user().value));
    });
    r.get("/api/routines/reports/{id:key}", {}, [&service](const Request& req) {
        checkReport(req.param("id"));
        return Response::json(service.report(req.user().value, std::string(req.param("id"))));
    });
    r.post("/api/routines/reports/{id:key}/read", small, [&service](const Request& req) {
        checkReport(req.param("id"));
        req.object();
        return Response::json(service.markRead(req.user().value, std::string(req.param("id"))));
    });
    r.get("/api/routines/watch", {}, [&service](const Request& req) {
        return Response::json(service.watch(req.user().value));
    });
    r.get("/api/routines/day", {}, [&service](const Request& req) {
        // A missing zone reaches the service as an empty string.
        return Response::json(service.dayPlan(req.user().value, req.query("zone").value_or("")));
    });
    r.post("/api/routines/next-runs", small, [&service](const Request& req) {
        return Response::json(service.nextRuns(req.object()));
    });
    r.post("/api/routines/trial", small, [&service](const Request& req) {
        return Response::json(service.trial(req.user().value, req.object()));
    });

    if (withWorker)
        a.workers.push_back([&service](std::stop_token stop) {
            service.setRunning(true);
            std::mutex m;
            std::condition_variable_any cv;
            while (!stop.stop_requested()) {
                // A failed round is logged and the loop goes on; an exception leaving the thread's
                // function would end the process or the scheduler. The wait below follows a
                // failure too, so a lasting error is retried once a second and not in a tight
                // loop.
                try {
                    service.tick();
                } catch (const std::exception& e) {
                    log::error(std::string("routines: the scheduler's round failed: ") + e.what());
                }
                // The mutex guards no data; the wait merely requires a lock. The predicate is
                // always false, so only the second running out or a stop request ends the wait,
                // and a stop is noticed at once. The second is counted after the round, so slow
                // rounds push the next one back and never overlap.
                std::unique_lock lock(m);
                cv.wait_for(lock, stop, std::chrono::seconds(1), [] { return false; });
            }
            service.setRunning(false);
        });
    a.userErased.push_back([&service](const std::string& userId) { service.erase(userId); });
    return service;
}

// The normal setup: default options, with the worker.
void install(app::Areas& a) { install(a, {}, true); }

}  // namespace tavro::routines

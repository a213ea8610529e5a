/*
 * Exposes live runs over HTTP and drives them from a background worker. The routes and the worker
 * share one LiveService, which the application area owns: requests start, stop and read runs,
 * while the loop calls tick() to move them forward. Saved runs are resumed before the first tick.
 * Erasing a user also deletes that user's rows in live_runs.
 */
#include "strategies/live/live_area.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "app/areas.h"
#include "http/error.h"
#include "log/log.h"
#include "strategies/live/live_service.h"

namespace tavro::live {
namespace {

using nlohmann::json;

constexpr auto kTickEvery = std::chrono::milliseconds(250);

// Absent and empty both give nothing, so the caller picks the default. The text is read as a
// decimal and rounded: "1e3" gives 1000 and "2.6" gives 3.
std::optional<std::int64_t> integerQuery(const http::Request& req, const char* key) {
    const auto text = req.query(key);
    if (!text || text->empty()) return std::nullopt;
    try {
        // stod stops at the first character it cannot use, so "12abc" would pass as 12 without the
        // length check. That throw, and those of stod itself, land in the catch below and become
        // one 400 answer.
        std::size_t used = 0;
        const double v = std::stod(std::string(*text), &used);
        if (used != text->size() || !std::isfinite(v)) throw std::invalid_argument(key);
        return static_cast<std::int64_t>(std::llround(v));
    } catch (const std::exception&) {
        throw http::HttpError(400, "Paramètre « " + std::string(key) + " » : nombre attendu.");
    }
}

}  // namespace

// The execution area must already be installed, since the service is built on it; a wrong order
// fails at startup. The handlers hold the service by reference, so it has to outlive the router
// and the worker.
void install(app::Areas& a) {
    if (!a.execution) throw std::logic_error("live: the execution area comes first");
    auto& service = a.own<LiveService>(a.store, a.clock, *a.execution);
    auto& r = a.router;
    const http::RouteOptions small{.maxBody = 256 * 1024};

    r.get("/api/live/strategies", {}, [&service](const http::Request& req) {
        return http::Response::json(service.overview(req.user().value));
    });
    r.post("/api/live/strategies/start", small, [&service](const http::Request& req) {
        return http::Response::json(service.start(req.user().value, req.object()));
    });
    r.post("/api/live/strategies/stop-all", {}, [&service](const http::Request& req) {
        req.object();
        return http::Response::json(service.stopAll(req.user().value));
    });
    r.get("/api/live/strategies/{id:key}", {}, [&service](const http::Request& req) {
        return http::Response::json(service.read(req.user().value, std::string(req.param("id"))));
    });
    r.post("/api/live/strategies/{id:key}/stop", {}, [&service](const http::Request& req) {
        req.object();
        return http::Response::json(service.stop(req.user().value, std::string(req.param("id"))));
    });
    r.get("/api/live/strategies/{id:key}/compare", {}, [&service](const http::Request& req) {
        return http::Response::json(service.compare(req.user().value, std::string(req.param("id"))));
    });
    r.get("/api/live/strategies/{id:key}/events", {}, [&service](const http::Request& req) {
        // Clamping happens on 64 bits, before the cast to int. No limit gives 100, 0 gives 1 and
        // 9999 gives 500.
        const auto limit = integerQuery(req, "limit").value_or(100);
        const auto before = integerQuery(req, "before");
        return http::Response::json(service.events(req.user().value, std::string(req.param("id")),
                                                   static_cast<int>(std::clamp<std::int64_t>(limit, 1, 500)),
                                                   before));
    });

    a.workers.push_back([&service](std::stop_token stop) {
        service.resumeAll();
        while (!stop.stop_requested()) {
            // One failed step is logged and the loop goes on; the next attempt comes after the
            // usual pause.
            try {
                service.tick();
            } catch (const std::exception& e) {
                log::warn(std::string("live: step failed: ") + e.what());
            }
            // The pause follows the work, so a round lasts the tick plus 250 ms. A stop request is
            // seen only between rounds and may wait that long.
            std::this_thread::sleep_for(kTickEvery);
        }
    });
    a.userErased.push_back([&store = a.store](const std::string& userId) {
        store.write([&](SQLite::Database& db) {
            SQLite::Statement d(db, "DELETE FROM live_runs WHERE user_id = ?");
            d.bind(1, userId);
            d.exec();
        });
    });
}

}  // namespace tavro::live

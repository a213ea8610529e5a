/*
 * Wires the daily analysis into the application: it creates the service, maps each HTTP route to
 * one service call returned as JSON, and registers the erasure of a user's watchlist and the fault
 * tools. The handlers hold no state of their own and share the one service.
 */
#include "daily/daily_area.h"

#include <SQLiteCpp/Statement.h>

#include "app/areas.h"
#include "daily/daily_service.h"
#include "daily/source_faults.h"

namespace tavro::daily {

void install(app::Areas& areas) {
    // The areas object owns the service, and the handlers below capture it by reference, so it
    // must live as long as they can be called.
    auto& service = areas.own<DailyService>(areas.store, areas.clock);
    const http::RouteOptions signedIn{.access = http::Access::signedIn};
    // For the routes that read the caller's id through req.user(); bodies are limited to 16 KiB.
    const http::RouteOptions user{.access = http::Access::user, .maxBody = 16 * 1024};

    areas.router.get("/api/daily/board", signedIn, [&service](const http::Request&) {
        return http::Response::json(service.board());
    });
    areas.router.get("/api/daily/board/dexes", signedIn, [&service](const http::Request&) {
        return http::Response::json(service.dexBoards());
    });
    areas.router.get("/api/daily/movers", signedIn, [&service](const http::Request&) {
        return http::Response::json(service.movers());
    });
    areas.router.get("/api/daily/agenda", signedIn, [&service](const http::Request&) {
        return http::Response::json(service.agenda());
    });
    areas.router.get("/api/daily/news", signedIn, [&service](const http::Request&) {
        return http::Response::json(service.news());
    });
    areas.router.get("/api/daily/quotes", user, [&service](const http::Request& req) {
        return http::Response::json(service.quotes(req.user().value));
    });
    areas.router.add(
        http::Method::put, "/api/daily/watchlist", user, [&service](const http::Request& req) {
            return http::Response::json(service.saveWatchlist(req.user().value, req.object()));
        });
    // Although a GET, this can write to the store: looking at the state first finishes any writing
    // that has come to its end.
    areas.router.get("/api/daily/summary", signedIn, [&service](const http::Request&) {
        return http::Response::json(service.summaryState());
    });
    areas.router.post("/api/daily/summary", user, [&service](const http::Request& req) {
        return http::Response::json(service.requestSummary(req.user().value));
    });

    // Erasing a user who never saved a watchlist matches no row and does nothing.
    areas.userErased.push_back([&store = areas.store](const std::string& userId) {
        store.write([&](SQLite::Database& db) {
            SQLite::Statement s(db, "DELETE FROM daily_watchlists WHERE user_id = ?");
            s.bind(1, userId);
            s.exec();
        });
    });
    addFaultTools(areas.tools);
}

}  // namespace tavro::daily

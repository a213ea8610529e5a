/*
 * Puts the archive and the past fills behind HTTP routes and gives the archive's loop to the
 * workers. Fields of a request body are checked here, so a bad one ends in a 422 before the
 * service is called. Each such error has a general text and one under the field's name.
 */
#include "archive/archive_area.h"

#include <cmath>
#include <cstdlib>

#include "app/areas.h"
#include "archive/archive_service.h"
#include "archive/past_fills.h"
#include "http/error.h"
#include "traders/trader_universe.h"

namespace tavro::archive {

using nlohmann::json;

namespace {

// Looks only at presence and type; the form of the month is not checked here.
std::string monthField(const json& body) {
    const auto f = body.find("month");
    if (f == body.end() || !f->is_string())
        throw http::HttpError(422, "Choisis un mois.", {{"month", "Un mois de la forme 2026-03."}});
    return f->get<std::string>();
}

// Whole is judged by value and not by JSON type, so 5000000.0 passes and 1.5 does not. The limit
// of 1e15 lies below 2^53, up to which a double holds every whole number, so the cast is exact.
std::int64_t ceilingField(const json& body) {
    const auto f = body.find("maxBytes");
    const bool whole = f != body.end() && f->is_number() && std::isfinite(f->get<double>()) &&
                       std::floor(f->get<double>()) == f->get<double>();
    // `!whole` comes first because f may be body.end(), which must not be read.
    if (!whole || f->get<double>() <= 0 || f->get<double>() > 1e15)
        throw http::HttpError(422, "Le plafond doit être un nombre entier d'octets au-dessus de zéro.",
                              {{"maxBytes", "Un nombre entier au-dessus de 0."}});
    return static_cast<std::int64_t>(f->get<double>());
}

int universeSize() {
    // The same universe as the traders' area, so the archive holds the fills their views read.
    if (const char* v = std::getenv("TAVRO_TRADER_UNIVERSE")) {
        // atoi gives 0 for text that is no number, which falls outside the range and leads to the
        // default.
        const int n = std::atoi(v);
        if (n >= 10 && n <= 20000) return n;
    }
    return traders::kDefaultUniverseSize;
}

}  // namespace

void install(app::Areas& a) {
    // The handlers and the worker below keep references to these two services, so they have to
    // outlive the routes and the threads.
    auto& service = a.own<ArchiveService>(a.store, a.clock, a.options.dataDir, universeSize());
    auto& past = a.own<PastFills>(a.store, a.clock);
    a.pastFills = &past;
    auto& r = a.router;
    const http::RouteOptions small{.maxBody = 1024};

    r.get("/api/archive", {}, [&service](const http::Request&) { return http::Response::json(service.status()); });
    r.post("/api/archive/catalogue", small, [&service](const http::Request& req) {
        (void)req.object();
        return http::Response::json(service.listCatalogue());
    });
    r.post("/api/archive/plan", small, [&service](const http::Request& req) {
        return http::Response::json(service.plan(monthField(req.object())));
    });
    r.post("/api/archive/sample", small, [&service](const http::Request& req) {
        return http::Response::json(service.sample(monthField(req.object())));
    });
    r.post("/api/archive/fetch", small, [&service](const http::Request& req) {
        const auto body = req.object();
        // C++ does not fix the order of the two arguments, so when both fields are bad either
        // error may be the one sent.
        return http::Response::json(service.fetch(monthField(body), ceilingField(body)));
    });
    r.post("/api/archive/check", small, [&service](const http::Request& req) {
        return http::Response::json(service.check(monthField(req.object())));
    });
    r.post("/api/archive/stop", small, [&service](const http::Request& req) {
        (void)req.object();
        return http::Response::json(service.stop());
    });
    r.get("/api/past-fills", {}, [&past](const http::Request&) { return http::Response::json(past.status()); });

    // The loop starts only when the engine serves; a tool run installs this area too but starts no
    // workers.
    a.workers.push_back([&service](std::stop_token stop) { service.run(stop); });
}

}  // namespace tavro::archive

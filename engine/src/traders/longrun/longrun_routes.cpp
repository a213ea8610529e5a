/*
 * Registers the long-run and full-list routes and the worker behind them. Each handler checks the
 * source, then any ids or flags, and answers 422 before the service is called, so LongRunService
 * receives values already in their expected form. The handlers and the worker share one service
 * instance.
 */
#include "traders/longrun/longrun_routes.h"

#include <cstdlib>

#include "app/areas.h"
#include "http/error.h"
#include "traders/longrun/list_order.h"
#include "traders/longrun/longrun_service.h"

namespace tavro::traders::longrun {
namespace {

using nlohmann::json;

constexpr const char* kBadId = "Identifiant de trader invalide.";

// A missing source and an unknown one end in the same 422; there is no default.
std::string sourceText(const std::optional<std::string>& s) {
    if (s)
        for (const auto* known : kSources)
            if (*s == known) return *s;
    throw http::HttpError(422, "Source inconnue.", {{"source", "Source inconnue."}});
}

// A `source` that is not a string counts as missing, so it gets that 422 and not a JSON type
// error.
std::string bodySource(const json& body) {
    const auto s = body.find("source");
    return sourceText(s != body.end() && s->is_string() ? std::optional<std::string>(s->get<std::string>())
                                                        : std::nullopt);
}

// 42 characters: 0x or 0X, then 40 hex digits in either case.
bool isWallet(const std::string& s) {
    if (s.size() != 42 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return false;
    for (std::size_t i = 2; i < s.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A wallet address lower-cased, or for a platform 4 to 40 letters and digits kept as they are.
std::optional<std::string> traderId(const std::string& source, const std::string& id) {
    // Tested first for every source, so a wallet is lower-cased on a platform too and one address
    // has one spelling. For hyperliquid nothing but a wallet passes.
    if (isWallet(id)) return lowerAscii(id);
    if (source == "hyperliquid" || id.size() < 4 || id.size() > 40) return std::nullopt;
    for (const char c : id)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
    return id;
}

}  // namespace

void install(app::Areas& a, TraderService& traders) {
    // Read once, at installation. A number outside 0 to 5000 is ignored and the pace stays at 150;
    // 0 is accepted.
    const int pace = [] {
        // Tests and the end-to-end stage read faster than the platforms allow.
        if (const char* v = std::getenv("TAVRO_LONGRUN_PACE_MS")) {
            const int n = std::atoi(v);
            if (n >= 0 && n <= 5000) return n;
        }
        return 150;
    }();
    // The area owns the service because the handlers and the worker below keep a reference to it
    // after install returns.
    auto& service = a.own<LongRunService>(a.store, a.clock, traders, pace);
    auto& r = a.router;
    const http::RouteOptions small{.maxBody = 4096};
    // 2 000 ids of at most 42 characters each, quoted and separated.
    const http::RouteOptions batch{.maxBody = 2000 * 46 + 256};

    r.get("/api/traders/longrun", {}, [&service](const http::Request& req) {
        return http::Response::json(service.longRunList(sourceText(req.query("source"))));
    });

    r.get("/api/traders/longrun/trader", {}, [&service](const http::Request& req) {
        const auto source = sourceText(req.query("source"));
        // A missing id becomes an empty string, which traderId rejects like any malformed one.
        const auto id = traderId(source, req.query("id").value_or(""));
        if (!id) throw http::HttpError(422, kBadId, {{"id", kBadId}});
        return http::Response::json(service.trader(source, *id));
    });

    r.post("/api/traders/longrun/screen", small, [&service](const http::Request& req) {
        const auto body = req.object();
        const auto source = bodySource(body);
        // `fresh` may be left out and then means false; present, it must be a boolean.
        const auto f = body.find("fresh");
        if (f != body.end() && !f->is_boolean())
            throw http::HttpError(422, "Réglage inattendu.", {{"fresh", "Booléen attendu."}});
        return http::Response::json(service.startScreen(source, f != body.end() && f->get<bool>()));
    });

    r.get("/api/traders/everyone", {}, [&service](const http::Request& req) {
        return http::Response::json(
            service.everyone(req.user().value, sourceText(req.query("source")), req.query("search")));
    });

    r.get("/api/traders/everyone/reads", {}, [&service](const http::Request& req) {
        return http::Response::json(service.reads(sourceText(req.query("source"))));
    });

    r.post("/api/traders/everyone/list", small, [&service](const http::Request& req) {
        return http::Response::json(service.startListing(bodySource(req.object())));
    });

    r.post("/api/traders/everyone/read", batch, [&service](const http::Request& req) {
        const auto body = req.object();
        const auto source = bodySource(body);
        const auto f = body.find("ids");
        if (f == body.end() || !f->is_array() || f->empty())
            throw http::HttpError(422, "Aucun trader à lire.", {{"ids", "Liste d'identifiants attendue."}});
        // Checked before the loop, so an oversized list is refused without examining its ids.
        if (f->size() > kReadBatchMax)
            throw http::HttpError(422, "2 000 traders au plus par demande de lecture.",
                                  {{"ids", "2 000 identifiants au plus."}});
        std::vector<std::string> ids;
        for (const auto& v : *f) {
            const auto id = v.is_string() ? traderId(source, v.get<std::string>()) : std::nullopt;
            // One bad id rejects the whole request: queueReads comes after the loop, so no part of
            // the list has been queued.
            if (!id) throw http::HttpError(422, kBadId, {{"ids", kBadId}});
            ids.push_back(*id);
        }
        return http::Response::json(service.queueReads(source, ids));
    });

    // The service's background work runs here, apart from the requests, and is handed the stop
    // token so it can end on shutdown.
    a.workers.push_back([&service](std::stop_token stop) { service.run(stop); });
}

}  // namespace tavro::traders::longrun

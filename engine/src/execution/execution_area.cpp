/*
 * Connects the HTTP routes for order execution and demo platforms to their services. install
 * creates the services inside the application's areas, then registers handlers that take the user
 * id from the request, read the body or query and return the service's JSON. The helpers above it
 * turn a malformed field into a 422 before the service is called. Handlers keep references to the
 * services, which must therefore live as long as the router.
 */
#include "execution/execution_area.h"

#include <cmath>
#include <cstdlib>

#include "app/areas.h"
#include "execution/demo_connectors.h"
#include "execution/execution_service.h"
#include "execution/execution_store.h"
#include "execution/key_vault.h"
#include "execution/limits.h"
#include "execution/order_request.h"
#include "http/error.h"

namespace tavro::execution {

using nlohmann::json;

namespace {

// Without a limit the journal gives 50 entries. A number is floored, then held between 1 and 500:
// "12.9" gives 12, "0" gives 1 and "9000" gives 500. Text that is not a finite number is refused,
// not replaced by the default.
int journalLimit(const http::Request& req) {
    const auto text = req.query("limit");
    if (!text) return 50;
    char* end = nullptr;
    const double v = std::strtod(text->c_str(), &end);
    // The first test catches text with no number at all, the empty text included; the second
    // catches trailing characters, as in "12abc". strtod also accepts "inf" and "nan", hence the
    // last test.
    if (end == text->c_str() || *end != '\0' || !std::isfinite(v))
        throw http::HttpError(422, "La limite est un nombre.", {{"limit", "Un nombre de 1 à 500."}});
    // The clamp comes before the cast because converting a double outside int's range is
    // undefined.
    return static_cast<int>(std::clamp(std::floor(v), 1.0, 500.0));
}

// Rounds to the nearest whole percent, then clamps: 49.5 gives 50, 0.4 rounds to 0 and becomes 1,
// 250 becomes 100. A percent sent as text is refused.
int closePercent(const json& body) {
    const auto f = body.find("percent");
    if (f == body.end() || !f->is_number())
        throw http::HttpError(422, "Indique la part à fermer.", {{"percent", "Un pourcentage de 1 à 100."}});
    const double v = f->get<double>();
    if (!std::isfinite(v))
        throw http::HttpError(422, "Indique la part à fermer.", {{"percent", "Un pourcentage de 1 à 100."}});
    return static_cast<int>(std::clamp(std::round(v), 1.0, 100.0));
}

// Only presence and type are checked: an empty string passes. The same message serves as the
// general error and as the field's own.
std::string textField(const json& body, const char* key, const char* message) {
    const auto f = body.find(key);
    if (f == body.end() || !f->is_string()) throw http::HttpError(422, message, {{key, message}});
    return f->get<std::string>();
}

}  // namespace

// The vault is created before the connectors because DemoConnectors keeps a reference to it.
void install(app::Areas& a) {
    auto& exec = a.own<ExecutionService>(a.store, a.clock);
    a.execution = &exec;
    auto& vault = a.own<KeyVault>(a.options.dataDir);
    auto& demo = a.own<DemoConnectors>(a.store, a.clock, vault);
    auto& r = a.router;
    const http::RouteOptions small{.maxBody = 8192};
    // The user id comes from the request's user and not from the path or body, so a caller cannot
    // name another account there. The lambda holds no state and is copied into each handler.
    const auto user = [](const http::Request& req) { return req.user().value; };

    r.get("/api/execution/status", {}, [&exec, user](const http::Request& req) {
        return http::Response::json(exec.status(user(req)));
    });
    r.post("/api/execution/connectors/simulator/connect", small, [&exec, user](const http::Request& req) {
        req.object();
        return http::Response::json(exec.connectSimulator(user(req)));
    });
    r.post("/api/execution/connectors/simulator/disconnect", small, [&exec, user](const http::Request& req) {
        req.object();
        return http::Response::json(exec.disconnectSimulator(user(req)));
    });
    r.add(http::Method::put, "/api/execution/connectors/simulator/faults", small,
          [&exec, user](const http::Request& req) { return http::Response::json(exec.setFaults(user(req), req.object())); });
    r.get("/api/execution/connectors/simulator/account", {}, [&exec, user](const http::Request& req) {
        return http::Response::json(exec.account(user(req)));
    });
    r.post("/api/execution/connectors/simulator/reconcile", small, [&exec, user](const http::Request& req) {
        req.object();
        return http::Response::json(exec.reconcile(user(req)));
    });
    // The order is parsed in full before placeOrder runs, so a malformed one takes no lock and
    // leaves no journal entry.
    r.post("/api/execution/orders", small, [&exec, user](const http::Request& req) {
        const auto order = readOrderRequest(req.object());
        return http::Response::json(orderResultJson(exec.placeOrder(user(req), order)));
    });
    r.post("/api/execution/positions/close", small, [&exec, user](const http::Request& req) {
        const auto body = req.object();
        const auto connector = textField(body, "connector", "Indique le connecteur.");
        const auto market = textField(body, "market", "Indique le marché.");
        // closePercent is evaluated as an argument, so a missing percent throws before anything is
        // closed.
        return http::Response::json(orderResultJson(exec.closePosition(user(req), connector, market, closePercent(body))));
    });
    r.post("/api/execution/stop", small, [&exec, user](const http::Request& req) {
        req.object();
        return http::Response::json(exec.stop(user(req)));
    });
    r.post("/api/execution/resume", small, [&exec, user](const http::Request& req) {
        const auto body = req.object();
        // Only the JSON boolean true is accepted; 1 or "true" gives the 422. `contains` must come
        // first, since reading a missing key of a const json with [] is undefined.
        if (!body.contains("confirm") || body["confirm"] != true)
            throw http::HttpError(422, "Confirme le réarmement.", {{"confirm", "Le réarmement demande confirm: true."}});
        return http::Response::json(exec.resume(user(req)));
    });
    r.add(http::Method::put, "/api/execution/limits", small, [&exec, user](const http::Request& req) {
        return http::Response::json(exec.saveLimits(user(req), readLimits(req.object())));
    });
    r.get("/api/execution/journal", {}, [&exec, user](const http::Request& req) {
        return http::Response::json(exec.journal(user(req), journalLimit(req)));
    });

    r.get("/api/copy/live/keys", {}, [&demo, user](const http::Request& req) {
        return http::Response::json(demo.keysCapability(user(req)));
    });
    // The key's fields never reach the access log (no query) nor any answer.
    r.post("/api/copy/live/keys/{platform:key}", {.maxBody = 8192, .sensitive = true},
           [&demo, user](const http::Request& req) {
               return http::Response::json(demo.storeKey(user(req), std::string(req.param("platform")), req.object()));
           });
    r.get("/api/copy/live/demo/{platform:key}", {}, [&demo, user](const http::Request& req) {
        return http::Response::json(demo.state(user(req), std::string(req.param("platform"))));
    });
    r.post("/api/copy/live/demo/{platform:key}/connect", small, [&demo, user](const http::Request& req) {
        req.object();
        return http::Response::json(demo.connect(user(req), std::string(req.param("platform"))));
    });
    r.post("/api/copy/live/demo/{platform:key}/disconnect", small, [&demo, user](const http::Request& req) {
        req.object();
        return http::Response::json(demo.disconnect(user(req), std::string(req.param("platform"))));
    });
    r.get("/api/copy/live/demo/{platform:key}/account", {}, [&demo, user](const http::Request& req) {
        return http::Response::json(demo.account(user(req), std::string(req.param("platform"))));
    });

    // Runs when a user is erased. It captures the store alone, and the erasure goes through a
    // single write call.
    a.userErased.push_back([&store = a.store](const std::string& userId) {
        store.write([&](SQLite::Database& db) { eraseUser(db, userId); });
    });
}

}  // namespace tavro::execution

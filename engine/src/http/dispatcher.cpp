/*
 * Takes a parsed HTTP message to its handler and turns whatever happens into a response. dispatch
 * checks the host, the origin and the method, then route finds the handler, checks the body and
 * has resolve decide who is calling before the handler runs. Code below dispatch may throw
 * HttpError to refuse, and dispatch converts it. finish adds the common headers to successes and
 * errors alike; bodyLimit and refuse let a caller judge a request without dispatching it.
 */
#include "http/dispatcher.h"

#include <string>

#include "http/error.h"
#include "http/multipart.h"
#include "log/log.h"

namespace tavro::http {

namespace {

std::string joinMethods(const std::vector<Method>& methods) {
    std::string out;
    for (const auto m : methods) {
        if (!out.empty()) out += ", ";
        out += methodName(m);
    }
    return out;
}

}  // namespace

Dispatcher::Dispatcher(const Router& router, int port) : router_(router), policy_(port) {}

void Dispatcher::finish(const Message& req, Response& res) const {
    // The answer differs by origin, so a cache must not hand one origin's copy to another.
    res.header("Vary", "Origin");
    const auto origin = req.headerOr("Origin");
    // The allowed origin is echoed back rather than a wildcard; for other origins the header is
    // left out and a browser keeps the response from the page.
    if (!origin.empty() && policy_.allowedOrigin(origin)) {
        res.header("Access-Control-Allow-Origin", origin);
        res.header("Access-Control-Expose-Headers", "Content-Type, Retry-After");
    }
    res.header("X-Content-Type-Options", "nosniff");
    bool cacheSet = false;
    // A handler's own Cache-Control wins over the no-store default. The name is compared exactly
    // as spelled here, capitals included.
    for (const auto& h : res.headers) cacheSet = cacheSet || h.first == "Cache-Control";
    if (!cacheSet) res.header("Cache-Control", "no-store");
}

// Needs no body, just the request line, with the query cut off before matching. An unknown method
// or path gets the default limit.
std::size_t Dispatcher::bodyLimit(std::string_view methodText, std::string_view target) const {
    const auto method = parseMethod(methodText);
    if (!method || *method == Method::options) return RouteOptions{}.maxBody;
    const auto match = router_.match(*method, target.substr(0, target.find('?')));
    return match.route ? match.route->options.maxBody : RouteOptions{}.maxBody;
}

Outcome Dispatcher::refuse(const Message& req, int status, std::string_view text) const {
    Outcome out;
    out.response = Response::error(status, text);
    finish(req, out.response);
    return out;
}

Outcome Dispatcher::dispatch(const Message& req) const {
    Outcome out;
    try {
        const auto method = parseMethod(req.method);
        const auto path = std::string(req.path());
        const auto origin = req.header("Origin");
        // Checked first: a page under a foreign name that resolves to this machine still sends
        // that name as Host, and is turned away here.
        if (!OriginPolicy::loopbackHost(req.headerOr("Host"))) {
            out.response = Response::error(403, texts::hostRefused);
        } else if (origin && !policy_.allowedOrigin(*origin)) {
            out.response = Response::error(403, texts::originRefused);
        } else if (!method) {
            out.response = Response::error(405, texts::methodNotAllowed);
        } else {
            out = route(req, *method, path);
        }
    } catch (const HttpError& e) {
        // When route throws, `out` has not been assigned, so out.route stays unset even if a route
        // had matched.
        out.response = Response::error(e.status(), e.what(), e.issues());
    } catch (const std::exception& e) {
        // The detail goes to the log, and the client gets a general text.
        log::error(std::string("unhandled error: ") + e.what());
        out.response = Response::error(500, texts::internal);
    } catch (...) {
        log::error("unhandled error of unknown type");
        out.response = Response::error(500, texts::internal);
    }
    // Outside the try, so error responses get the common headers too; without them a browser would
    // hide the error from an allowed page.
    finish(req, out.response);
    return out;
}

Outcome Dispatcher::route(const Message& req, Method method, const std::string& path) const {
    Outcome out;
    // Answered before any identity check, because browsers send a CORS preflight without the
    // Authorization header.
    if (method == Method::options) {
        const auto methods = router_.methodsAt(path);
        if (methods.empty()) {
            out.response = Response::error(404, texts::notFound);
            return out;
        }
        auto allowed = methods;
        allowed.push_back(Method::options);
        out.response = Response::raw("", "text/plain", 204);
        out.response.header("Access-Control-Allow-Methods", joinMethods(allowed))
            .header("Access-Control-Allow-Headers", OriginPolicy::allowedHeaders())
            .header("Access-Control-Max-Age", "600")
            .header("Allow", joinMethods(allowed));
        return out;
    }

    const auto match = router_.match(method, path);
    if (!match.route) {
        // A path that exists under other methods gives 405 and lists them; otherwise it is a 404,
        // with the router's own text when it has one.
        if (!match.allowed.empty()) {
            out.response = Response::error(405, texts::methodNotAllowed);
            out.response.header("Allow", joinMethods(match.allowed));
        } else {
            out.response = Response::error(404, match.notFound ? match.notFound : texts::notFound);
        }
        return out;
    }
    out.route = match.route;
    const auto& options = match.route->options;
    // The whole body counts, multipart ones included (the server has already refused most
    // oversized bodies from their head; this holds for callers without a server too).
    if (req.body.size() > options.maxBody) {
        out.response = Response::error(413, texts::tooLarge);
        return out;
    }
    std::optional<std::vector<FormPart>> parts;
    if (const auto type = req.header("Content-Type"); type && isMultipart(*type)) {
        parts = parseMultipart(*type, req.body);
        // A body declared as multipart that does not parse is refused here, so the handler never
        // sees it as a request without parts.
        if (!parts) throw HttpError(400, texts::badRequest);
    }
    // resolve runs while the arguments are built, so a 401 or 403 it throws comes before the
    // handler is called.
    Request request(req, method, path, match.params, resolve(req, options.access),
                    policy_.ownOriginFor(req.headerOr("Host")), std::move(parts));
    out.response = match.route->handler(request);
    // The handler has run in full; a HEAD response keeps its headers and drops the body.
    if (method == Method::head) out.response.body.clear();
    return out;
}

Identity Dispatcher::resolve(const Message& req, Access access) const {
    if (access == Access::open) return {};
    // Once an Authorization header is present it decides alone: a malformed or unknown token, or
    // no verifier set, gives 401 and never falls back to the preview's identity.
    if (const auto authorization = req.header("Authorization")) {
        const auto token = bearerOf(*authorization);
        const auto user = token && verifier_ ? verifier_(*token) : std::nullopt;
        if (!user) throw HttpError(401, texts::tokenRefused);
        return {IdentityMode::service, user};
    }
    // No token: only the preview itself may act for the computer.
    const auto origin = req.headerOr("Origin");
    const auto site = req.headerOr("Sec-Fetch-Site");
    // With an Origin header it must be our own, and Sec-Fetch-Site may be absent. Without one, as
    // browsers do for same-origin GETs, Sec-Fetch-Site must say same-origin. A command-line client
    // sending neither is not the preview and gets 401.
    const bool fromPreview =
        req.header("Origin") ? policy_.ownOrigin(origin) && (site.empty() || site == "same-origin")
                             : site == "same-origin";
    if (!fromPreview) {
        if (!site.empty() && site != "same-origin") throw HttpError(403, texts::crossSite);
        throw HttpError(401, texts::notSignedIn);
    }
    // Only routes that act for a user need the owner (a read of the store); others skip it.
    if (access != Access::user) return {IdentityMode::poste, std::nullopt};
    // With no owner lookup set, or none found, the request is refused, so a user route gets an
    // identity that holds a user.
    Identity identity{IdentityMode::poste, owner_ ? owner_() : std::nullopt};
    if (!identity.user) throw HttpError(403, texts::noOwner);
    return identity;
}

}  // namespace tavro::http

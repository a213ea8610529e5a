#pragma once
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/method.h"
#include "http/request.h"
#include "http/response.h"
#include "ids/path_param.h"

namespace tavro::http {

// Who may call a route.
//  - open: anyone; no identity is resolved (health, the preview, the auth service's own routes,
//    which read `Request::bearer()` themselves).
//  - signedIn: a verified token (service) or a request of the preview itself (poste), owner or not;
//    a poste identity carries no user here.
//  - user: a user: the token's, or the computer's owner for the preview. The default.
enum class Access { open, signedIn, user };

struct RouteOptions {
    Access access = Access::user;
    std::size_t maxBody = 64 * 1024;  // bytes; larger bodies get 413
    bool sensitive = false;           // the access log leaves out the query string
};

using Handler = std::function<Response(const Request&)>;

// Routes by method and pattern. A pattern is a path of literal segments and parameters
// `{name:kind}` (kinds in ids/path_param.h), e.g. "/api/rules/{ruleId:uuid}". A segment that does
// not match its kind makes the path unknown (404) before any handler runs.
class Router {
  public:
    struct Route {
        Method method;
        std::string pattern;
        RouteOptions options;
        Handler handler;
    };

    // Throws std::invalid_argument on a malformed pattern or a duplicate (method, pattern).
    void add(Method method, std::string pattern, RouteOptions options, Handler handler);
    void get(std::string pattern, RouteOptions o, Handler h) {
        add(Method::get, std::move(pattern), o, std::move(h));
    }
    void post(std::string pattern, RouteOptions o, Handler h) {
        add(Method::post, std::move(pattern), o, std::move(h));
    }

    // A fallback for GET paths no route knows (the preview's pages). Paths under a reserved prefix
    // (the API's, the auth service's) never reach it: unknown there is a JSON 404.
    void fallback(RouteOptions options, Handler handler);
    void reserve(std::string prefix) { reserved_.push_back(std::move(prefix)); }

    struct Match {
        const Route* route = nullptr;  // null: see `allowed`
        std::vector<std::pair<std::string, std::string>> params;
        std::vector<Method> allowed;  // non-empty when the path exists for other methods (405)
        // With no route: the 404 text of the typed parameter that failed where the literal
        // segments matched (see ids::notFoundText), or null.
        const char* notFound = nullptr;
    };
    // `path` is the raw request path without query.
    Match match(Method method, std::string_view path) const;

    // Every method some route accepts at this path (for preflight answers).
    std::vector<Method> methodsAt(std::string_view path) const;

  private:
    struct Segment {
        std::string literal;  // when not a parameter
        std::string name;
        ids::ParamKind kind{};
        bool param = false;
    };
    struct Compiled {
        Route route;
        std::vector<Segment> segments;
    };
    static bool matches(const Compiled& c, const std::vector<std::string_view>& parts,
                        std::vector<std::pair<std::string, std::string>>* params);
    // The 404 text of the first typed parameter that fails where every literal segment matches.
    static const char* failedParamText(const Compiled& c,
                                       const std::vector<std::string_view>& parts);

    std::vector<Compiled> routes_;
    std::optional<Route> fallback_;
    std::vector<std::string> reserved_;
};

}  // namespace tavro::http

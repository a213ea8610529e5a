/*
 * Compiles route patterns into segment lists and finds the route for a request by trying them in
 * the order they were added. Patterns and request paths go through the same split, so the two
 * sides are compared part by part. A match hands out a pointer into the route table or the
 * fallback, so a later add can leave it dangling: register everything before matching.
 */
#include "http/router.h"

#include <algorithm>
#include <stdexcept>

namespace tavro::http {

namespace {

// "/a/b" -> {"a", "b"}; "/" -> {}. A trailing slash makes an empty last part, which never
// matches a pattern, so "/api/health/" is unknown rather than an alias.
std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> parts;
    // Without a leading slash the result is one odd part, not an empty list, which would match the
    // pattern "/".
    if (path.empty() || path[0] != '/') return {std::string_view("\x01")};
    path.remove_prefix(1);
    if (path.empty()) return parts;
    std::size_t start = 0;
    while (true) {
        // Parts are views into the caller's string. Empty parts are kept: "/a//b" gives "a", ""
        // and "b".
        const auto slash = path.find('/', start);
        parts.push_back(
            path.substr(start, slash == std::string_view::npos ? path.npos : slash - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

}  // namespace

void Router::add(Method method, std::string pattern, RouteOptions options, Handler handler) {
    // The pattern is copied because the checks below still read it. The route joins the table only
    // at the end, so a throw leaves the table unchanged.
    Compiled c{Route{method, pattern, options, std::move(handler)}, {}};
    if (pattern.empty() || pattern[0] != '/')
        throw std::invalid_argument("pattern must start with /");
    for (const auto part : split(pattern)) {
        Segment s;
        // "{ruleId:uuid}" has its colon at 6 of the inner text, giving the name "ruleId" and the
        // kind text "uuid". A lone "{" is too short and is refused as a literal.
        if (part.size() >= 2 && part.front() == '{' && part.back() == '}') {
            const auto inner = part.substr(1, part.size() - 2);
            const auto colon = inner.find(':');
            if (colon == 0 || colon == inner.npos)
                throw std::invalid_argument("parameter needs name:kind");
            s.param = true;
            s.name = std::string(inner.substr(0, colon));
            if (!ids::parseParamKind(inner.substr(colon + 1), s.kind))
                throw std::invalid_argument("unknown parameter kind in " + pattern);
        } else {
            if (part.empty() || part.find_first_of("{}%") != part.npos)
                throw std::invalid_argument("bad literal segment in " + pattern);
            s.literal = std::string(part);
        }
        c.segments.push_back(std::move(s));
    }
    // Compared as text, so patterns differing only in a parameter name both pass, and the earlier
    // one wins.
    for (const auto& r : routes_)
        if (r.route.method == method && r.route.pattern == pattern)
            throw std::invalid_argument("duplicate route " + pattern);
    routes_.push_back(std::move(c));
}

void Router::fallback(RouteOptions options, Handler handler) {
    fallback_ = Route{Method::get, "*", options, std::move(handler)};
}

bool Router::matches(const Compiled& c, const std::vector<std::string_view>& parts,
                     std::vector<std::pair<std::string, std::string>>* params) {
    if (c.segments.size() != parts.size()) return false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& s = c.segments[i];
        if (!s.param) {
            if (s.literal != parts[i]) return false;
        } else if (!ids::matchesParamKind(s.kind, parts[i])) {
            return false;
        }
    }
    // Filled only after every segment matched, so a failed candidate leaves no parameters behind.
    if (params)
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (c.segments[i].param)
                params->emplace_back(c.segments[i].name, std::string(parts[i]));
    return true;
}

const char* Router::failedParamText(const Compiled& c, const std::vector<std::string_view>& parts) {
    if (c.segments.size() != parts.size()) return nullptr;
    const char* text = nullptr;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto& s = c.segments[i];
        if (!s.param) {
            if (s.literal != parts[i]) return nullptr;
        } else if (!text && !ids::matchesParamKind(s.kind, parts[i])) {
            // The loop goes on after this, since a later literal that differs still means the
            // route was not the one meant.
            text = ids::notFoundText(s.kind);
            if (!text) return nullptr;
        }
    }
    return text;
}

Router::Match Router::match(Method method, std::string_view path) const {
    const auto parts = split(path);
    Match m;
    // HEAD is answered by the GET route.
    const Method wanted = method == Method::head ? Method::get : method;
    for (const auto& c : routes_) {
        if (!matches(c, parts, nullptr)) {
            // The first route to give a text keeps it, whatever its method.
            if (!m.notFound) m.notFound = failedParamText(c, parts);
            continue;
        }
        if (c.route.method == wanted) {
            m.route = &c.route;
            matches(c, parts, &m.params);
            // Drops methods gathered from earlier routes: with POST added before GET on one path,
            // a GET request collects POST first.
            m.allowed.clear();
            return m;
        }
        if (std::find(m.allowed.begin(), m.allowed.end(), c.route.method) == m.allowed.end())
            m.allowed.push_back(c.route.method);
    }
    // A path known for other methods keeps its 405 instead of reaching the fallback. Reserved
    // prefixes are compared as plain text, so "/api" also covers "/apix".
    if (m.allowed.empty() && fallback_ && wanted == Method::get &&
        std::none_of(reserved_.begin(), reserved_.end(),
                     [&](const std::string& p) { return path.substr(0, p.size()) == p; }))
        m.route = &*fallback_;
    return m;
}

std::vector<Method> Router::methodsAt(std::string_view path) const {
    const auto parts = split(path);
    std::vector<Method> out;
    for (const auto& c : routes_)
        if (matches(c, parts, nullptr) &&
            std::find(out.begin(), out.end(), c.route.method) == out.end())
            out.push_back(c.route.method);
    return out;
}

}  // namespace tavro::http

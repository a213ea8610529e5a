#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavro::http {

// One request as it came off the wire: what the server read and the dispatcher routes. The body is
// whole and already within the route's limit.
struct Message {
    std::string method;  // as sent
    std::string target;  // path and query, as sent
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    // The first value of a header, by case-insensitive name.
    std::optional<std::string> header(std::string_view name) const;
    std::string headerOr(std::string_view name, std::string fallback = "") const {
        return header(name).value_or(std::move(fallback));
    }
    // The path without its query.
    std::string_view path() const;
    // The first value of a query parameter, percent-decoded (`+` is a space), or else of a field
    // of a URL-encoded form body.
    std::optional<std::string> query(std::string_view name) const;
};

}  // namespace tavro::http

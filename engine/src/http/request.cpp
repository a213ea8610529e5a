/*
 * Gives handlers typed access to one request: header and query lookups go to the raw message,
 * while path parameters, identity and form parts come from what the constructor was handed.
 * Missing optional data gives nullopt, whereas a body or user the handler requires is enforced by
 * throwing HttpError, which carries the status to answer with.
 */
#include "http/request.h"

#include <stdexcept>

#include "http/error.h"

namespace tavro::http {

// Only raw is held by reference, so the message must outlive this object; the rest is moved in and
// owned.
Request::Request(const Message& raw, Method method, std::string path,
                 std::vector<std::pair<std::string, std::string>> params, Identity identity,
                 std::string ownOrigin, std::optional<std::vector<FormPart>> parts)
    : raw_(raw),
      method_(method),
      path_(std::move(path)),
      params_(std::move(params)),
      identity_(std::move(identity)),
      ownOrigin_(std::move(ownOrigin)),
      parts_(std::move(parts)) {}

// The view points into params_ and is valid as long as this request. An unknown name is a
// programming error, not a client's, hence logic_error rather than HttpError.
std::string_view Request::param(std::string_view name) const {
    for (const auto& [k, v] : params_)
        if (k == name) return v;
    throw std::logic_error("route declares no such parameter");
}

std::optional<std::string> Request::query(std::string_view name) const { return raw_.query(name); }

std::optional<std::string> Request::header(std::string_view name) const {
    return raw_.header(name);
}

// The scheme matches in either case and trailing spaces are dropped: "bearer abc " gives "abc". A
// header with no token after the scheme gives nullopt, never an empty token.
std::optional<std::string> bearerOf(std::string_view a) {
    constexpr std::string_view scheme = "Bearer ";
    if (a.size() <= scheme.size()) return std::nullopt;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(scheme[i])))
            return std::nullopt;
    std::string token(a.substr(scheme.size()));
    while (!token.empty() && token.back() == ' ') token.pop_back();
    if (token.empty()) return std::nullopt;
    return token;
}

std::optional<std::string> Request::bearer() const {
    const auto a = header("Authorization");
    if (!a) return std::nullopt;
    return bearerOf(*a);
}

std::string_view Request::body() const {
    if (parts_) return {};
    return raw_.body;
}

std::optional<std::string> Request::uploadedFile() const {
    if (!parts_) return std::nullopt;
    // Parts are tried in the order sent, and those without a file name are passed over.
    for (const auto& part : *parts_)
        if (!part.filename.empty()) return part.content;
    return std::nullopt;
}

std::optional<std::string> Request::formField(std::string_view name) const {
    if (!parts_) return std::nullopt;
    for (const auto& part : *parts_)
        if (part.name == name) return part.content;
    return std::nullopt;
}

std::optional<std::string> Request::file(std::string_view field) const { return formField(field); }

nlohmann::json Request::json() const {
    // The last argument turns parse exceptions off, so bad input comes back as a discarded value.
    // An empty body is malformed too, which includes multipart requests, as body() is empty for
    // them.
    auto parsed = nlohmann::json::parse(body(), nullptr, false);
    if (parsed.is_discarded()) throw HttpError(400, texts::malformedJson);
    return parsed;
}

nlohmann::json Request::object() const {
    auto parsed = json();
    if (!parsed.is_object()) throw HttpError(400, texts::notAnObject);
    return parsed;
}

// Throws 401 when the identity has no user, so the optional is never dereferenced empty.
const ids::UserId& Request::user() const {
    if (!identity_.user) throw HttpError(401, texts::notSignedIn);
    return *identity_.user;
}

}  // namespace tavro::http

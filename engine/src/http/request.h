#pragma once
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/identity.h"
#include "http/message.h"
#include "http/method.h"
#include "http/multipart.h"

namespace tavro::http {

// A request as a handler sees it. Path parameters were checked against their declared kinds
// before the handler runs; the body is within the route's size limit.
class Request {
  public:
    // `parts`: the parsed multipart/form-data body, when the request sent one.
    Request(const Message& raw, Method method, std::string path,
            std::vector<std::pair<std::string, std::string>> params, Identity identity,
            std::string ownOrigin, std::optional<std::vector<FormPart>> parts = std::nullopt);

    Method method() const { return method_; }
    // The path without its query, as sent (never decoded onto a file name).
    const std::string& path() const { return path_; }

    // A parameter the route pattern declared (`{name:kind}`); throws std::logic_error otherwise.
    std::string_view param(std::string_view name) const;

    // First value of a query parameter, percent-decoded.
    std::optional<std::string> query(std::string_view name) const;
    std::optional<std::string> header(std::string_view name) const;
    // The token of an `Authorization: Bearer ...` header, if any.
    std::optional<std::string> bearer() const;

    std::string_view body() const;
    // Parts of a multipart/form-data body (uploads), which then is not in `body()`: the first part
    // carrying a file name, and a plain field by name.
    std::optional<std::string> uploadedFile() const;
    std::optional<std::string> formField(std::string_view name) const;
    // The content of a multipart/form-data part by field name (uploads), if sent.
    std::optional<std::string> file(std::string_view field) const;
    // The body parsed as JSON: 400 when malformed. `object()` also requires a JSON object.
    nlohmann::json json() const;
    nlohmann::json object() const;

    const Identity& identity() const { return identity_; }
    // The acting user; routes declared `Access::user` always have one.
    const ids::UserId& user() const;

    // The engine's origin as this request reached it (e.g. "https://localhost:8443").
    const std::string& ownOrigin() const { return ownOrigin_; }

  private:
    const Message& raw_;
    Method method_;
    std::string path_;
    std::vector<std::pair<std::string, std::string>> params_;
    Identity identity_;
    std::string ownOrigin_;
    std::optional<std::vector<FormPart>> parts_;
};

std::optional<std::string> bearerOf(std::string_view authorization);

}  // namespace tavro::http

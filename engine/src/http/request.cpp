#include "http/request.h"

#include <httplib.h>

#include <stdexcept>

#include "http/error.h"

namespace tavro::http {

Request::Request(const httplib::Request& raw, Method method, std::string path,
                 std::vector<std::pair<std::string, std::string>> params, Identity identity,
                 std::string ownOrigin)
    : raw_(raw),
      method_(method),
      path_(std::move(path)),
      params_(std::move(params)),
      identity_(std::move(identity)),
      ownOrigin_(std::move(ownOrigin)) {}

std::string_view Request::param(std::string_view name) const {
  for (const auto& [k, v] : params_)
    if (k == name) return v;
  throw std::logic_error("route declares no such parameter");
}

std::optional<std::string> Request::query(std::string_view name) const {
  const std::string key(name);
  if (!raw_.has_param(key)) return std::nullopt;
  return raw_.get_param_value(key);
}

std::optional<std::string> Request::header(std::string_view name) const {
  const std::string key(name);
  if (!raw_.has_header(key)) return std::nullopt;
  return raw_.get_header_value(key);
}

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

std::string_view Request::body() const { return raw_.body; }

std::optional<std::string> Request::uploadedFile() const {
  for (const auto& [name, part] : raw_.files)
    if (!part.filename.empty()) return part.content;
  return std::nullopt;
}

std::optional<std::string> Request::formField(std::string_view name) const {
  const std::string key(name);
  if (!raw_.has_file(key)) return std::nullopt;
  return raw_.get_file_value(key).content;
}

std::optional<std::string> Request::file(std::string_view field) const {
  const std::string key(field);
  if (!raw_.has_file(key)) return std::nullopt;
  return raw_.get_file_value(key).content;
}

nlohmann::json Request::json() const {
  auto parsed = nlohmann::json::parse(raw_.body, nullptr, false);
  if (parsed.is_discarded()) throw HttpError(400, texts::malformedJson);
  return parsed;
}

nlohmann::json Request::object() const {
  auto parsed = json();
  if (!parsed.is_object()) throw HttpError(400, texts::notAnObject);
  return parsed;
}

const ids::UserId& Request::user() const {
  if (!identity_.user) throw HttpError(401, texts::notSignedIn);
  return *identity_.user;
}

}  // namespace tavro::http

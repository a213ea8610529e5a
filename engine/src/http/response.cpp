/*
 * Builds answers for handlers: errors go through errorBody and then the JSON builder, so they
 * share its encoding and content type, while raw bodies bring their own type.
 */
#include "http/response.h"

namespace tavro::http {

Response Response::json(const nlohmann::json& value, int status) {
  Response r;
  r.status = status;
  // Replace invalid UTF-8 rather than throw half-way through an answer.
  r.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return r;
}

Response Response::error(int status, std::string_view text, const std::vector<Issue>& issues) {
  return json(errorBody(text, issues), status);
}

Response Response::raw(std::string body, std::string contentType, int status) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

// Appends without replacing, so a repeated name is kept twice; returning the object allows chained
// calls.
Response& Response::header(std::string name, std::string value) {
  headers.emplace_back(std::move(name), std::move(value));
  return *this;
}

}  // namespace tavro::http

/*
 * Carries a refusal's status and issues beside the exception text, and encodes text and issues as
 * one JSON object.
 */
#include "http/error.h"

namespace tavro::http {

HttpError::HttpError(int status, std::string text, std::vector<Issue> issues)
    : std::runtime_error(std::move(text)), status_(status), issues_(std::move(issues)) {}

nlohmann::json errorBody(std::string_view text, const std::vector<Issue>& issues) {
  nlohmann::json body = {{"error", text}};
  // The key is left out when there are no issues, so clients must not expect it.
  if (!issues.empty()) {
    auto& list = body["issues"] = nlohmann::json::array();
    for (const auto& i : issues) list.push_back({{"path", i.path}, {"message", i.message}});
  }
  return body;
}

}  // namespace tavro::http

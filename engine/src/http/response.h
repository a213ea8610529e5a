#pragma once
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "http/error.h"

namespace tavro::http {

// What a handler answers. JSON by default; `raw` for files (the preview) and pages.
struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;

  static Response json(const nlohmann::json& value, int status = 200);
  static Response error(int status, std::string_view text, const std::vector<Issue>& issues = {});
  static Response raw(std::string body, std::string contentType, int status = 200);

  Response& header(std::string name, std::string value);
};

}  // namespace tavro::http

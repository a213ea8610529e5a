/*
 * Maps methods to their wire names and back by scanning one table, so both directions agree.
 */
#include "http/method.h"

namespace tavro::http {

namespace {
constexpr std::pair<Method, std::string_view> kNames[] = {
    {Method::get, "GET"},     {Method::head, "HEAD"},   {Method::post, "POST"},
    {Method::put, "PUT"},     {Method::patch, "PATCH"}, {Method::del, "DELETE"},
    {Method::options, "OPTIONS"},
};
}

// The match is exact: "get" in lower case gives nullopt.
std::optional<Method> parseMethod(std::string_view text) {
  for (const auto& [m, n] : kNames)
    if (n == text) return m;
  return std::nullopt;
}

std::string_view methodName(Method m) {
  for (const auto& [k, n] : kNames)
    if (k == m) return n;
  // Reached only by a value absent from the table.
  return "?";
}

}  // namespace tavro::http

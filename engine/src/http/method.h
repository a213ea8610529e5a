/*
 * Names the request methods the layer knows, with conversions to and from text.
 */
#pragma once
#include <optional>
#include <string_view>

namespace tavro::http {

enum class Method { get, head, post, put, patch, del, options };

std::optional<Method> parseMethod(std::string_view text);
std::string_view methodName(Method m);

}  // namespace tavro::http

#pragma once
#include <string_view>

namespace tavro::ids {

// Kinds of path parameter a route may declare as `{name:kind}`; each has one strict pattern.
enum class ParamKind { uuid, key, integer };

// Parses a kind name used in a route pattern; false when unknown (a programming error at start-up).
bool parseParamKind(std::string_view name, ParamKind& kind);

// Whether a raw (still percent-encoded) path segment matches the kind. Percent signs never pass,
// so what a handler receives is always the plain text it was checked as.
bool matchesParamKind(ParamKind kind, std::string_view segment);

}  // namespace tavro::ids

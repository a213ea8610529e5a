#pragma once
#include <string_view>

namespace tavro::ids {

// Kinds of path parameter a route may declare as `{name:kind}`; each has one strict pattern.
enum class ParamKind { uuid, key, integer, strategy, file, run };

// Parses a kind name used in a route pattern; false when unknown (a programming error at start-up).
bool parseParamKind(std::string_view name, ParamKind& kind);

// Whether a raw (still percent-encoded) path segment matches the kind. Percent signs never pass,
// so what a handler receives is always the plain text it was checked as.
bool matchesParamKind(ParamKind kind, std::string_view segment);

// What the engine answers about an unknown strategy, file or run, malformed or not.
namespace texts {
inline constexpr const char* unknownStrategy = "Cette stratégie n'est pas dans ta bibliothèque.";
inline constexpr const char* unknownFile = "Fichier introuvable.";
inline constexpr const char* unknownRun = "Ce backtest n'existe pas.";
}  // namespace texts

// The French text of the 404 for a segment that fails its kind, for kinds that name one thing
// (a strategy, a file, a run): a malformed id is answered like an unknown one. Null for the
// others, which get the engine's unknown-address text.
const char* notFoundText(ParamKind kind);

}  // namespace tavro::ids

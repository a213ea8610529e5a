#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavro::auth {

// Typed fields of a JSON request body, read one way everywhere in the auth service. A missing or
// null field is absent; a field of another type is refused as a 400 `validation_failed` with a
// French text naming it, never an exception from the JSON library (that would be a 500).
std::optional<std::string> textField(const nlohmann::json& body, const char* key);
std::optional<std::int64_t> integerField(const nlohmann::json& body, const char* key);
std::optional<bool> flagField(const nlohmann::json& body, const char* key);
const nlohmann::json* objectField(const nlohmann::json& body, const char* key);

}  // namespace tavro::auth

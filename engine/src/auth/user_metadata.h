#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>

namespace tavro::auth {

// The bounds of a user's metadata, the same at every entry point: small enough to travel in every
// session answer, shallow enough for any JSON reader.
inline constexpr std::size_t userMetadataMaxBytes = 16 * 1024;
inline constexpr int userMetadataMaxDepth = 8;

// Refuses (AuthError 422 `validation_failed`, French text) metadata that is not an object, or
// larger or deeper than the bounds.
void checkUserMetadata(const nlohmann::json& metadata);

}  // namespace tavro::auth

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavro::auth {

// Random identifiers and opaque tokens, and the hash under which long tokens are stored.
std::string newUuid();
std::string newOpaqueToken(std::size_t bytes = 32);
std::string sha256Hex(std::string_view text);

}  // namespace tavro::auth

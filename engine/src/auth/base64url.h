#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavro::auth {

// Unpadded base64url (RFC 4648 §5), the alphabet of PKCE challenges and opaque tokens.
std::string base64urlEncode(std::string_view bytes);
std::optional<std::string> base64urlDecode(std::string_view text);

}  // namespace tavro::auth

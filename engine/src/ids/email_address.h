#pragma once
#include <string>
#include <string_view>

namespace tavro::ids {

// An e-mail address as the engine keeps it: trimmed, ASCII lower-case, one '@', a dotted domain,
// 254 bytes at most, no space, control or quoting character. Empty when the text is not one.
// The auth service decides identities by it, so every area that takes an address uses it.
std::string normaliseEmail(std::string_view raw);

}  // namespace tavro::ids

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::auth {

// Argon2id through libsodium; the stored text carries its own salt and cost parameters.
std::string hashPassword(std::string_view password);
bool passwordMatches(std::string_view storedHash, std::string_view password);

// The product's password rules: at most 72 bytes; 12 code points or more with a lower-case letter,
// an upper-case letter, a digit and a symbol. Returns the failed reasons ("length", "characters"),
// empty when the password is acceptable.
std::vector<std::string> passwordWeaknesses(std::string_view password);

}  // namespace tavro::auth

#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::auth {

// Argon2id through libsodium; the stored text carries its own salt and cost parameters. Each
// hash takes 64 MiB, so at most `concurrentPasswordHashes` run at once and the others wait.
inline constexpr int concurrentPasswordHashes = 3;
std::string hashPassword(std::string_view password);
bool passwordMatches(std::string_view storedHash, std::string_view password);
// Spends the time of a real check when there is no stored hash to check against (an unknown
// address, an account without password), so the answer's delay does not tell them apart.
void passwordCheckWithoutAccount(std::string_view password);
// The most hashes that ran at the same moment since the process started.
int passwordHashesPeak();

// The product's password rules: at most 72 bytes; 12 code points or more with a lower-case letter,
// an upper-case letter, a digit and a symbol. Returns the failed reasons ("length", "characters"),
// empty when the password is acceptable.
std::vector<std::string> passwordWeaknesses(std::string_view password);

}  // namespace tavro::auth

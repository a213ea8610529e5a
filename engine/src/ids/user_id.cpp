/*
 * Accepts only the 8-4-4-4-12 lowercase form of a UUID, and builds a UserId through parse only
 * from text that passed that check.
 */
#include "ids/user_id.h"

namespace tavro::ids {

bool isUuid(std::string_view t) {
  if (t.size() != 36) return false;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<UserId> UserId::parse(std::string_view text) {
  if (!isUuid(text)) return std::nullopt;
  return UserId{std::string(text)};
}

}  // namespace tavro::ids

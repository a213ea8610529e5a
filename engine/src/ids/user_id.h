#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tavro::ids {

// A user as the auth service names it: a lowercase UUID, checked before any lookup.
struct UserId {
  std::string value;
  static std::optional<UserId> parse(std::string_view text);
  bool operator==(const UserId&) const = default;
};

bool isUuid(std::string_view text);

}  // namespace tavro::ids

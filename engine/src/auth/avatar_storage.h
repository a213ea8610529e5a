#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::auth {

// The `avatars` bucket: one picture per user, read through short-lived signed addresses.
inline constexpr std::size_t avatarMaxBytes = 1024 * 1024;

// The picture's type judged by its first bytes (JPEG, PNG or WebP), never by what the sender says.
std::optional<std::string> sniffImageType(std::string_view bytes);

// A signed read address' token: the object path and its expiry, bound by an HMAC of the install's
// key.
std::string signObjectToken(std::string_view key, const std::string& objectPath,
                            std::int64_t expiresAtSeconds);
bool objectTokenValid(std::string_view key, const std::string& objectPath, std::string_view token,
                      std::int64_t nowSeconds);

}  // namespace tavro::auth

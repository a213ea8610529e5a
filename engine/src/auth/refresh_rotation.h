#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::auth {

// What presenting a known refresh token leads to. A live token is rotated. A token rotated moments
// ago (concurrent refreshes of one session) gets the successor it was already given, so both
// callers hold the same live token. A token rotated longer ago is a replay: the whole session
// ends, as a stolen token must not outlive its owner's.
enum class RefreshVerdict { rotate, rotateLive, replay };

inline constexpr std::int64_t refreshReuseIntervalMs = 10'000;

// The token that replaces `token` when it is rotated: a keyed hash of it, so a second refresh of
// the same token can be handed the same successor without the store keeping any token in clear.
std::string refreshSuccessor(std::string_view key, std::string_view token);

RefreshVerdict judgeRefresh(std::optional<std::int64_t> revokedAtMs, std::int64_t nowMs,
                            std::int64_t reuseIntervalMs = refreshReuseIntervalMs);

}  // namespace tavro::auth

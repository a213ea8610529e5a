#pragma once

#include <cstdint>
#include <optional>

namespace tavro::auth {

// What presenting a known refresh token leads to. A live token is rotated. A token rotated moments
// ago (concurrent refreshes of one session) rotates the session's live token again. A token rotated
// longer ago is a replay: the whole session ends, as a stolen token must not outlive its owner's.
enum class RefreshVerdict { rotate, rotateLive, replay };

inline constexpr std::int64_t refreshReuseIntervalMs = 10'000;

RefreshVerdict judgeRefresh(std::optional<std::int64_t> revokedAtMs, std::int64_t nowMs,
                            std::int64_t reuseIntervalMs = refreshReuseIntervalMs);

}  // namespace tavro::auth

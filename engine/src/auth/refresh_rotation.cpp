#include "auth/refresh_rotation.h"

namespace tavro::auth {

RefreshVerdict judgeRefresh(std::optional<std::int64_t> revokedAtMs, std::int64_t nowMs,
                            std::int64_t reuseIntervalMs) {
    if (!revokedAtMs) return RefreshVerdict::rotate;
    const std::int64_t age = nowMs - *revokedAtMs;
    return age >= 0 && age <= reuseIntervalMs ? RefreshVerdict::rotateLive : RefreshVerdict::replay;
}

}  // namespace tavro::auth

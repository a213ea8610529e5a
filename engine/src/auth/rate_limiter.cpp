#include "auth/rate_limiter.h"

namespace tavro::auth {

void RateLimiter::prune(std::deque<std::int64_t>& events, std::int64_t nowMs) const {
    while (!events.empty() && events.front() <= nowMs - windowMs_) events.pop_front();
}

bool RateLimiter::allow(const std::string& key, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    if (events_.size() > 10000) {
        for (auto it = events_.begin(); it != events_.end();) {
            prune(it->second, nowMs);
            it = it->second.empty() ? events_.erase(it) : std::next(it);
        }
    }
    auto& events = events_[key];
    prune(events, nowMs);
    if (static_cast<int>(events.size()) >= limit_) return false;
    events.push_back(nowMs);
    return true;
}

std::int64_t RateLimiter::waitSeconds(const std::string& key, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    auto it = events_.find(key);
    if (it == events_.end()) return 0;
    prune(it->second, nowMs);
    if (static_cast<int>(it->second.size()) < limit_) return 0;
    return (it->second.front() + windowMs_ - nowMs + 999) / 1000;
}

}  // namespace tavro::auth

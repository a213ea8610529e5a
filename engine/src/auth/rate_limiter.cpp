/*
 * Limits how often a key may act by keeping the times of its recent events in a deque, oldest
 * first. allow, note and waitSeconds take the mutex and drop expired times before they count.
 */
#include "auth/rate_limiter.h"

namespace tavro::auth {

// An event exactly windowMs_ old is already out.
void RateLimiter::prune(std::deque<std::int64_t>& events, std::int64_t nowMs) const {
    while (!events.empty() && events.front() <= nowMs - windowMs_) events.pop_front();
}

// The caller must hold the mutex for as long as it uses the returned reference. Past 10000 keys,
// each call first sweeps out those with no live events.
std::deque<std::int64_t>& RateLimiter::eventsOf(const std::string& key, std::int64_t nowMs) {
    if (events_.size() > 10000) {
        for (auto it = events_.begin(); it != events_.end();) {
            prune(it->second, nowMs);
            it = it->second.empty() ? events_.erase(it) : std::next(it);
        }
    }
    auto& events = events_[key];
    prune(events, nowMs);
    return events;
}

bool RateLimiter::allow(const std::string& key, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    auto& events = eventsOf(key, nowMs);
    if (static_cast<int>(events.size()) >= limit_) return false;
    events.push_back(nowMs);
    return true;
}

void RateLimiter::note(const std::string& key, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    auto& events = eventsOf(key, nowMs);
    events.push_back(nowMs);
    while (static_cast<int>(events.size()) > limit_) events.pop_front();
}

std::int64_t RateLimiter::waitSeconds(const std::string& key, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    auto it = events_.find(key);
    if (it == events_.end()) return 0;
    prune(it->second, nowMs);
    if (static_cast<int>(it->second.size()) < limit_) return 0;
    // The oldest event that keeps the key at its limit.
    const std::int64_t blocking = it->second[it->second.size() - static_cast<std::size_t>(limit_)];
    // Rounds up to whole seconds: 59500 ms left gives (59500 + 999) / 1000 = 60.
    return (blocking + windowMs_ - nowMs + 999) / 1000;
}

}  // namespace tavro::auth

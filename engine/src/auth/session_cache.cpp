#include "auth/session_cache.h"

#include <iterator>

namespace tavro::auth {

std::optional<std::string> SessionCache::find(const std::string& sessionId, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    const auto it = entries_.find(sessionId);
    if (it == entries_.end()) return std::nullopt;
    // A clock moved back counts as expired too.
    if (nowMs >= it->second.until || nowMs < it->second.until - lifetimeMs) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.userId;
}

SessionCache::Ticket SessionCache::ticket() {
    std::lock_guard g(mutex_);
    return Ticket{epoch_};
}

void SessionCache::put(const std::string& sessionId, const std::string& userId,
                       std::int64_t nowMs, Ticket ticket) {
    std::lock_guard g(mutex_);
    if (ticket.epoch != epoch_) return;
    if (entries_.size() >= maxEntries) {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.until <= nowMs ? entries_.erase(it) : std::next(it);
        if (entries_.size() >= maxEntries) entries_.clear();
    }
    entries_[sessionId] = Entry{userId, nowMs + lifetimeMs};
}

void SessionCache::forgetSession(const std::string& sessionId) {
    std::lock_guard g(mutex_);
    ++epoch_;
    entries_.erase(sessionId);
}

void SessionCache::forgetUser(const std::string& userId) {
    std::lock_guard g(mutex_);
    ++epoch_;
    for (auto it = entries_.begin(); it != entries_.end();)
        it = it->second.userId == userId ? entries_.erase(it) : std::next(it);
}

}  // namespace tavro::auth

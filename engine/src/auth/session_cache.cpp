/*
 * Maps bearer tokens to the users they were verified for, under one mutex. On a miss the caller
 * takes a ticket, checks the session itself, then calls put, which stores the entry only if no
 * forget call has run since the ticket was taken.
 */
#include "auth/session_cache.h"

#include <algorithm>
#include <iterator>

namespace tavro::auth {

std::optional<std::string> SessionCache::find(std::string_view bearer, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    const auto it = entries_.find(std::string(bearer));
    if (it == entries_.end()) return std::nullopt;
    // A clock moved back counts as expired too.
    if (nowMs >= it->second.until || nowMs < it->second.since) {
        entries_.erase(it);
        return std::nullopt;
    }
    return it->second.userId;
}

SessionCache::Ticket SessionCache::ticket() {
    std::lock_guard g(mutex_);
    return Ticket{epoch_};
}

void SessionCache::put(std::string_view bearer, const std::string& sessionId,
                       const std::string& userId, std::int64_t tokenExpiresAtMs, std::int64_t nowMs,
                       Ticket ticket) {
    std::lock_guard g(mutex_);
    if (ticket.epoch != epoch_) return;
    if (entries_.size() >= maxEntries) {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.until <= nowMs ? entries_.erase(it) : std::next(it);
        // Reached when dropping expired entries freed no room; emptying the map costs new checks,
        // not correctness.
        if (entries_.size() >= maxEntries) entries_.clear();
    }
    // until is the earlier limit: at 100000 with a token expiring at 108000, it is 108000, not
    // 115000.
    entries_[std::string(bearer)] =
        Entry{sessionId, userId, nowMs, std::min(nowMs + lifetimeMs, tokenExpiresAtMs)};
}

void SessionCache::forgetSession(const std::string& sessionId) {
    std::lock_guard g(mutex_);
    // Moves even when no entry matches, because a check of this session may still be under way.
    ++epoch_;
    std::erase_if(entries_, [&](const auto& e) { return e.second.sessionId == sessionId; });
}

void SessionCache::forgetUser(const std::string& userId) {
    std::lock_guard g(mutex_);
    ++epoch_;
    std::erase_if(entries_, [&](const auto& e) { return e.second.userId == userId; });
}

}  // namespace tavro::auth

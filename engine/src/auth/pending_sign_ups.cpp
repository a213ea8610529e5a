/*
 * Keeps sign-up data per address in a mutex-guarded map until it is taken; a later `put` for the
 * same address replaces the earlier entry.
 */
#include "auth/pending_sign_ups.h"

#include <iterator>

namespace tavro::auth {

void PendingSignUps::put(const std::string& email, const std::string& codeHash, nlohmann::json data,
                         std::int64_t expiresAtMs, std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    // Expired entries are swept out only when the map is full, so a `put` normally costs no scan.
    if (entries_.size() >= maxEntries) {
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->second.expiresAt <= nowMs ? entries_.erase(it) : std::next(it);
        if (entries_.size() >= maxEntries) return;  // the data is dropped, never the code
    }
    entries_[email] = Entry{codeHash, std::move(data), expiresAtMs};
}

std::optional<nlohmann::json> PendingSignUps::take(const std::string& email,
                                                   const std::string& codeHash,
                                                   std::int64_t nowMs) {
    std::lock_guard g(mutex_);
    const auto it = entries_.find(email);
    if (it == entries_.end()) return std::nullopt;
    std::optional<nlohmann::json> out;
    if (it->second.codeHash == codeHash && nowMs < it->second.expiresAt)
        out = std::move(it->second.data);
    // The entry goes even when the hash differs or the time has passed, so each entry gets one
    // try.
    entries_.erase(it);
    return out;
}

}  // namespace tavro::auth

#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tavro::auth {

// Sessions recently found live, so verifying a bearer does not read the database on every
// request. Entries live a few seconds at most and are dropped at once when the service ends a
// session (sign-out, deletion, refresh replay). A lookup that began before such an end cannot
// put back what the end dropped: every end moves the epoch, and a stale ticket's entry is refused.
class SessionCache {
  public:
    static constexpr std::int64_t lifetimeMs = 15'000;
    static constexpr std::size_t maxEntries = 20'000;

    struct Ticket {
        std::uint64_t epoch;
    };

    // The user of a session found live less than `lifetimeMs` ago.
    std::optional<std::string> find(const std::string& sessionId, std::int64_t nowMs);
    // Taken before reading the session from the database.
    Ticket ticket();
    void put(const std::string& sessionId, const std::string& userId, std::int64_t nowMs,
             Ticket ticket);

    void forgetSession(const std::string& sessionId);
    void forgetUser(const std::string& userId);

  private:
    struct Entry {
        std::string userId;
        std::int64_t until;
    };
    std::mutex mutex_;
    std::uint64_t epoch_ = 0;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tavro::auth

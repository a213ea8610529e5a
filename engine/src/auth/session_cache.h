#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavro::auth {

// Bearer tokens recently verified against a live session, so a request does not check the
// signature and read the session again each time. An entry lives a few seconds at most (never past
// its token's expiry) and is dropped at once when the service ends its session (sign-out,
// deletion, refresh replay). A check that began before such an end cannot put back what the end
// dropped: every end moves the epoch, and an entry made with an older ticket is refused.
class SessionCache {
  public:
    static constexpr std::int64_t lifetimeMs = 15'000;
    static constexpr std::size_t maxEntries = 20'000;

    struct Ticket {
        std::uint64_t epoch;
    };

    // The user behind a bearer verified less than `lifetimeMs` ago whose token has not expired.
    std::optional<std::string> find(std::string_view bearer, std::int64_t nowMs);
    // Taken before checking the bearer's session in the database.
    Ticket ticket();
    void put(std::string_view bearer, const std::string& sessionId, const std::string& userId,
             std::int64_t tokenExpiresAtMs, std::int64_t nowMs, Ticket ticket);

    void forgetSession(const std::string& sessionId);
    void forgetUser(const std::string& userId);

  private:
    struct Entry {
        std::string sessionId;
        std::string userId;
        std::int64_t since;
        std::int64_t until;
    };
    std::mutex mutex_;
    std::uint64_t epoch_ = 0;
    std::unordered_map<std::string, Entry> entries_;
};

}  // namespace tavro::auth

#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace tavro::auth {

// Sliding-window counters in memory: at most `limit` events per key in any `windowMs`.
class RateLimiter {
  public:
    RateLimiter(int limit, std::int64_t windowMs) : limit_(limit), windowMs_(windowMs) {}

    // Counts the event and answers true when it is within the limit; a refused event is not
    // counted.
    bool allow(const std::string& key, std::int64_t nowMs);
    // Counts an event that already happened (a failure), whatever the count.
    void note(const std::string& key, std::int64_t nowMs);
    // Seconds until the key may act again (0 when it may now): waiting exactly this long is
    // enough, since the oldest counted event has then left the window.
    std::int64_t waitSeconds(const std::string& key, std::int64_t nowMs);

  private:
    void prune(std::deque<std::int64_t>& events, std::int64_t nowMs) const;
    std::deque<std::int64_t>& eventsOf(const std::string& key, std::int64_t nowMs);

    int limit_;
    std::int64_t windowMs_;
    std::mutex mutex_;
    std::map<std::string, std::deque<std::int64_t>> events_;
};

}  // namespace tavro::auth

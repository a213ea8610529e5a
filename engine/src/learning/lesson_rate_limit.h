#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace tavro::learning {

// Lesson openings per user in a sliding window. Kept in memory: a restart forgets it, which only
// ever lets a reader in sooner.
class LessonRateLimit {
  public:
    static constexpr int kOpenings = 40;
    static constexpr std::int64_t kWindowMs = 60'000;

    // 0 when the opening is allowed (and counted), else the seconds to wait, rounded up.
    int take(const std::string& userId, std::int64_t nowMs);

  private:
    std::mutex mutex_;
    std::map<std::string, std::deque<std::int64_t>> openings_;
};

}  // namespace tavro::learning

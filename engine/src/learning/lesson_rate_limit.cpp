/*
 * Counts each user's openings in a sliding window, pruning expired times on every call under one
 * mutex.
 */
#include "learning/lesson_rate_limit.h"

namespace tavro::learning {

int LessonRateLimit::take(const std::string& userId, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    auto& times = openings_[userId];
    while (!times.empty() && times.front() <= nowMs - kWindowMs) times.pop_front();
    if (static_cast<int>(times.size()) >= kOpenings) {
        // The oldest opening frees the next place; 1 ms left gives (1 + 999) / 1000 = 1 second.
        const auto waitMs = times.front() + kWindowMs - nowMs;
        return static_cast<int>((waitMs + 999) / 1000);
    }
    times.push_back(nowMs);
    return 0;
}

}  // namespace tavro::learning

#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

namespace tavro::sign_in {

// When a browser sign-in was begun, if one is awaited: set when the auth service's authorisation
// page is opened, taken (and so emptied) by every return that is examined. Shared by the main
// thread's navigation policy and single-instance callback; the mutex guards every read and write.
class Awaited {
  public:
    using Instant = std::chrono::steady_clock::time_point;

    void mark(Instant when) {
        std::lock_guard lock(mutex_);
        since_ = when;
    }

    std::optional<Instant> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(since_, std::nullopt);
    }

  private:
    std::mutex mutex_;
    std::optional<Instant> since_;
};

}  // namespace tavro::sign_in

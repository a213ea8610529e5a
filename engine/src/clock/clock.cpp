/*
 * Supplies the current time in milliseconds, either scaled from a starting instant or set by hand.
 * ScaledClock measures elapsed time on the steady clock, so adjusting the system clock after
 * construction does not move it.
 */
#include "clock/clock.h"

#include <cmath>

namespace tavro::clock {

Millis systemNowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

ScaledClock::ScaledClock() : ScaledClock(systemNowMs(), 1.0) {}

ScaledClock::ScaledClock(Millis start, double speed)
    : start_(start), speed_(speed), origin_(std::chrono::steady_clock::now()) {}

Millis ScaledClock::nowMs() const {
  using namespace std::chrono;
  // Microseconds keep fast clocks fine-grained: from start 1000 at speed 60, 500 microseconds give
  // 1000 + 30 = 1030.
  const auto elapsed = duration_cast<microseconds>(steady_clock::now() - origin_).count();
  return start_ + static_cast<Millis>(std::floor(static_cast<double>(elapsed) * speed_ / 1000.0));
}

Millis ManualClock::nowMs() const {
  std::lock_guard lock(mutex_);
  return now_;
}

void ManualClock::set(Millis now) {
  std::lock_guard lock(mutex_);
  now_ = now;
}

void ManualClock::advance(Millis by) {
  std::lock_guard lock(mutex_);
  now_ += by;
}

}  // namespace tavro::clock

#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>

namespace tavro::clock {

// Milliseconds since the Unix epoch, UTC.
using Millis = std::int64_t;

// The engine's one source of "now". Schedules, live runs and the market read it through here so
// tests and the fast-forward option can move time.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Millis nowMs() const = 0;
};

// Wall-clock time, optionally started at another instant and run faster (`--clock-start`,
// `--clock-speed`): now = start + elapsed * speed.
class ScaledClock final : public Clock {
 public:
  ScaledClock();  // plain wall clock
  ScaledClock(Millis start, double speed);
  Millis nowMs() const override;

 private:
  Millis start_;
  double speed_;
  std::chrono::steady_clock::time_point origin_;
};

// A clock that only moves when told; for tests.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Millis now) : now_(now) {}
  Millis nowMs() const override;
  void set(Millis now);
  void advance(Millis by);

 private:
  mutable std::mutex mutex_;
  Millis now_;
};

Millis systemNowMs();

}  // namespace tavro::clock

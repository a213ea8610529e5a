#pragma once

#include <chrono>
#include <functional>

namespace tavro {

// Sign-in waits are measured on the monotonic clock, so a change of the system time neither
// extends nor cuts them; tests pass their own reading.
using MonotonicInstant = std::chrono::steady_clock::time_point;
using MonotonicClock = std::function<MonotonicInstant()>;

inline MonotonicInstant steady_now() { return std::chrono::steady_clock::now(); }

}  // namespace tavro

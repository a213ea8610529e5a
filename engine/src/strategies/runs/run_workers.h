#pragma once
// The small pool of threads that carries out backtest runs.
#include <memory>

#include "strategies/runs/run_queue.h"

namespace tavro::app {
struct Areas;
}

namespace tavro::rules::runs {

inline constexpr int kRunWorkers = 2;
// Engine starts a run may take before it is given up as failed.
inline constexpr int kMaxAttempts = 3;

void installRunWorkers(app::Areas& areas, RunQueue& queue);

}  // namespace tavro::rules::runs

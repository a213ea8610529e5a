#pragma once
// One backtest run carried out: its history read, its rules replayed, its result stored. The run's
// progress is written as it goes; a stop request leaves it `running`, to be taken up again.
#include <stop_token>

#include "clock/clock.h"
#include "store/store.h"
#include "strategies/runs/run_store.h"

namespace tavro::rules::runs {

inline constexpr const char* kPhaseReading = "Lecture de l'historique";
inline constexpr const char* kPhaseReplay = "Rejeu de la stratégie";

// Thrown through the run when the engine stops.
struct RunStopped {};

void carryOut(store::Store& store, const clock::Clock& clock, const RunJob& job,
              std::stop_token stop);

}  // namespace tavro::rules::runs

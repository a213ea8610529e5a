#pragma once
// The replay journal of a finished run: the run's rules replayed again over its period with every
// candle kept, checked against what the run recorded, then written as the `ReplayJournal` the
// interface plays candle by candle.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "strategies/replay/replay_store.h"
#include "strategies/runs/run_backtest.h"

namespace tavro::rules::replay {

// Above this many candles a run is too long to replay: the journal holds every one of them.
inline constexpr std::int64_t kMaxReplayCandles = 250'000;

inline constexpr const char* kNotIdentical = "Ce backtest ne se rejoue plus à l'identique";

// Refuses what cannot be replayed without replaying it: 409 while the run is not finished or when
// it was computed by another engine version, 422 above `kMaxReplayCandles`.
void checkReplayable(const ReplaySource& source);

// The replay of `source`, checked as above, then 409 (`kNotIdentical`) when the replay finds other
// figures or trades than the run recorded.
nlohmann::json buildJournal(const ReplaySource& source);

// The journal from a replay already made (the checks above are the caller's).
nlohmann::json journalJson(const ReplaySource& source, const runs::RunBacktest& replayed);

}  // namespace tavro::rules::replay

#pragma once
// What makes a finished backtest replayable as it was: the version of the engine that computed it
// and a digest of its figures and trades, kept with the run. A replay computes the same digest on
// what it finds again; a different one means it would no longer show the same backtest.
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tavro::rules::runs {

// Raised whenever a change to the backtester, the history or the figures' encoding can change a
// run's result: runs of another version are no longer replayed.
inline constexpr const char* kEngineVersion = "backtest-1";

// The digest of a `RunResult`'s reports, trade count and kept trades (the canonical JSON's
// SHA-256).
std::string resultDigest(const nlohmann::json& result);

}  // namespace tavro::rules::runs

#pragma once
// One ghost run carried out: the wallet's history read, the candles of each market it traded,
// the copy replayed, the review written, the result stored. Progress is written as it goes; a
// stop request leaves the run `running`, to be taken up again from the start (a run is a pure
// function of its wallet, its settings and its launch instant).
#include <condition_variable>
#include <mutex>
#include <stop_token>

#include "clock/clock.h"
#include "store/store.h"
#include "traders/ghost/ghost_replay.h"
#include "traders/ghost/ghost_store.h"
#include "traders/trader_universe.h"

namespace tavro::traders::ghost {

inline constexpr const char* kPhaseHistory = "Historique du wallet";
inline constexpr const char* kPhaseCandles = "Bougies";
inline constexpr const char* kPhaseSimulation = "Simulation";
inline constexpr const char* kPhaseReview = "Avis de l'IA";
inline constexpr int kMaxAttempts = 3;

struct GhostStopped {};

// The history a run replays: the wallet's trades over its period, with the candles of its
// markets; told of each market read.
struct GhostHistory {
    ReplayInput input;
    std::string failure;  // set when the run cannot be replayed
    nlohmann::json impossible = nlohmann::json::array();
};
GhostHistory readWallet(const TraderUniverse& universe, const GhostJob& job);

void carryOut(store::Store& store, const clock::Clock& clock, const TraderUniverse& universe,
              const GhostJob& job, std::stop_token stop);

// The one worker: runs one at a time, oldest first, those a stopped engine left running first.
class GhostQueue {
  public:
    GhostQueue(store::Store& store, const clock::Clock& clock, const TraderUniverse& universe)
        : store_(store), clock_(clock), universe_(universe) {}
    void wake();
    void work(std::stop_token stop);
    // Carries out the next run, if any; false when none waits.
    bool runOne(std::stop_token stop);

  private:
    store::Store& store_;
    const clock::Clock& clock_;
    const TraderUniverse& universe_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    bool woken_ = false;
};

}  // namespace tavro::traders::ghost

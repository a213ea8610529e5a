#pragma once
// Live runs: a locked, systematic version decided at every close of its timeframe (5 s after it)
// by the backtester's own step, its orders sent through the execution layer on a fictitious
// account of its own ("run:<id>" on the simulator), entries armed at a close fired by the
// simulated mid price before the next one. Every step is one write: the run's state and its new
// events together, so a restart resumes where the last step left it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "store/store.h"

namespace tavro::execution {
class ExecutionService;
}

namespace tavro::live {

inline constexpr int kMaxRunning = 5;
inline constexpr std::int64_t kDecisionDelayMs = 5000;  // a candle is final 5 s after its close
inline constexpr const char* kSimulatorAccount = "simulator";
inline constexpr const char* kSimulatorLabel = "Simulateur ZivaV, compte fictif";

class LiveService {
  public:
    LiveService(store::Store& store, const clock::Clock& clock,
                execution::ExecutionService& execution);
    ~LiveService();

    nlohmann::json overview(const std::string& userId);
    nlohmann::json read(const std::string& userId, const std::string& runId);
    nlohmann::json start(const std::string& userId, const nlohmann::json& body);
    nlohmann::json stop(const std::string& userId, const std::string& runId);
    nlohmann::json stopAll(const std::string& userId);
    nlohmann::json compare(const std::string& userId, const std::string& runId);
    nlohmann::json events(const std::string& userId, const std::string& runId, int limit,
                          std::optional<std::int64_t> before);

    // At the engine's start: every run left running resumes (the closes it slept through are
    // missed, never decided after the fact).
    void resumeAll();
    // One pass over every running run: the closes due, the armed entries and the position's
    // stop and target against the mid, the stops asked for.
    void tick();
    // How long each decision step took, in milliseconds, since the last call (the benchmark's).
    std::vector<double> takeDecisionTimes();

  private:
    struct Run;
    void step(Run& run, std::int64_t now);
    void decideClose(Run& run, std::int64_t closeMs, std::int64_t now);
    void watchPrice(Run& run, std::int64_t now);
    bool closeForStop(Run& run, std::int64_t now);
    void closedOutside(Run& run, std::int64_t now);
    void enter(Run& run, const nlohmann::json& signal, std::int64_t closeMs, std::int64_t now,
               std::optional<double> touchedMid);
    bool exitPosition(Run& run, const std::string& reason, std::int64_t closeMs, std::int64_t now);
    nlohmann::json closeTrade(Run& run, double price, const std::string& reason,
                              std::int64_t closedAt);
    std::optional<Run> load(const std::string& userId, const std::string& runId);
    std::vector<Run> running();
    void save(Run& run);
    nlohmann::json runJson(const Run& run);

    store::Store& store_;
    const clock::Clock& clock_;
    execution::ExecutionService& execution_;
    std::mutex mutex_;  // one step at a time: ticks and calls never interleave on a run
    std::vector<double> decisionTimes_;
    // The running runs as the loop holds them between passes, written through on every change;
    // dropped (read again) after a call changes runs outside the loop or a write fails.
    std::vector<Run> held_;
    bool holding_ = false;
};

// The amount a launch gives as its capital: a decimal text of at most 2 decimals in [10, 1000000].
std::optional<double> readCapital(const nlohmann::json& value);

}  // namespace tavro::live

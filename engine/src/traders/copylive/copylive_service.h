#pragma once
// Live copies: one loop per copy on the engine's clock, following a simulated wallet's fills as
// their time comes and sending the orders that carry the copy's position to the trader's × ratio,
// on the simulator's own account (reserved for the copy), through the execution layer. Every
// step is one write: the copy's state and its new events together, so a restart resumes where the
// last step left it.
#include <cstdint>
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
namespace tavro::traders {
class TraderUniverse;
}

namespace tavro::traders::copylive {

inline constexpr const char* kConnectorLabel = "Simulateur ZivaV (local)";
inline constexpr int kOverviewEvents = 100;
// A copy the engine left running resumes when the engine is back within this window, with its
// positions re-read and re-aligned; beyond, it stops (`engine_stopped`) and closes them.
inline constexpr std::int64_t kResumeWindowMs = 3'600'000;
inline constexpr double kMinOrderUsd = 10;
inline constexpr std::size_t kCurvePoints = 480;  // at most, in every answer

class CopyLiveService {
  public:
    CopyLiveService(store::Store& store, const clock::Clock& clock, execution::ExecutionService& execution,
                    const TraderUniverse& universe);

    nlohmann::json overview(const std::string& userId);
    nlohmann::json read(const std::string& userId, const std::string& id);
    nlohmann::json preflight(const std::string& userId, const nlohmann::json& body);
    nlohmann::json start(const std::string& userId, const nlohmann::json& body);
    nlohmann::json pause(const std::string& userId, const std::string& id, bool paused);
    nlohmann::json stop(const std::string& userId, const std::string& id);
    nlohmann::json events(const std::string& userId, const std::string& id, int limit,
                          std::optional<std::int64_t> before);

    // At the engine's start: running copies resume (`resync`) or stop (`engine_stopped`).
    void resumeAll();
    // One step of every running copy.
    void tick();
    // Each step's duration in milliseconds since the last call (the measure's).
    std::vector<double> takeStepTimes();

  private:
    struct Copy;
    enum class Pass { live, resync, takeUp };
    void step(Copy& c, std::int64_t now, Pass pass);
    void finish(Copy& c, std::int64_t now, const std::string& kind, const std::string& message, bool close);
    std::optional<Copy> load(const std::string& userId, const std::string& id);
    std::vector<Copy> running();
    void save(Copy& c);
    nlohmann::json copyJson(const Copy& c, int eventLimit);

    store::Store& store_;
    const clock::Clock& clock_;
    execution::ExecutionService& execution_;
    const TraderUniverse& universe_;
    std::mutex mutex_;
    std::vector<double> stepTimes_;
};

}  // namespace tavro::traders::copylive

#pragma once
// The routines service: routines and reports per owner, the scheduler's round (schedules,
// sessions, the alert watch, finishing reports) and the service's health.
#include <atomic>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "clock/clock.h"
#include "routines/routine_store.h"
#include "store/store.h"

namespace tavro::routines {

struct ServiceOptions {
    int maxRoutines = 20;
    int maxRunsPerDay = 50;
    std::int64_t buildMs = 3000;       // engine time a report stays `running`
    std::int64_t trialHoldMs = 2000;   // real time a trial's answer is held, as its report is built
    std::int64_t missedAfterMs = 120'000;  // a run found later than this was missed, not run
};

class RoutineService {
  public:
    RoutineService(store::Store& store, const clock::Clock& clock, ServiceOptions options = {});

    nlohmann::json list(const std::string& owner);
    nlohmann::json create(const std::string& owner, const nlohmann::json& body);
    nlohmann::json save(const std::string& owner, const std::string& id, const nlohmann::json& body);
    nlohmann::json setEnabled(const std::string& owner, const std::string& id, bool enabled);
    nlohmann::json remove(const std::string& owner, const std::string& id);
    nlohmann::json runNow(const std::string& owner, const std::string& id);
    nlohmann::json trial(const std::string& owner, const nlohmann::json& body);

    nlohmann::json reports(const std::string& owner, std::int64_t sinceMs, int limit,
                           const std::optional<std::string>& routineId);
    nlohmann::json report(const std::string& owner, const std::string& id);
    nlohmann::json markRead(const std::string& owner, const std::string& id);
    nlohmann::json markAllRead(const std::string& owner);

    nlohmann::json watch(const std::string& owner);
    nlohmann::json dayPlan(const std::string& owner, const std::string& zone);
    nlohmann::json nextRuns(const nlohmann::json& body);
    nlohmann::json health(const std::string& owner);
    nlohmann::json limits(const std::string& owner);

    // One round of the scheduler at the clock's now.
    void tick();
    void setRunning(bool running);

    void erase(const std::string& owner);

  private:
    nlohmann::json item(SQLite::Database& db, const RoutineRow& r, std::int64_t now);
    int runsToday(SQLite::Database& db, const std::string& owner, std::int64_t now);
    nlohmann::json newReport(const RoutineRow& r, const std::string& kind, const std::string& status,
                             const nlohmann::json& firedBy, std::int64_t now);
    void finish(SQLite::Database& db, const std::string& owner, nlohmann::json& report,
                std::int64_t now);
    void fire(SQLite::Database& db, const RoutineRow& r, const nlohmann::json& firedBy,
              std::int64_t now);
    void scheduledRound(SQLite::Database& db, RoutineRow& r, std::int64_t now);
    void alertRound(SQLite::Database& db, RoutineRow& r, std::int64_t now);

    store::Store& store_;
    const clock::Clock& clock_;
    ServiceOptions options_;
    std::atomic<std::int64_t> startedMs_{-1};  // -1 while the scheduler is stopped
};

}  // namespace tavro::routines

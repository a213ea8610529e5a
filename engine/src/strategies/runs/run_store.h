#pragma once
// Backtest runs over the engine's store. Reads and deletion are scoped to one user through the
// run's strategy (another user's run, or one of a strategy in the trash, is unknown); the job side
// works by run id.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace tavro::rules::runs {

struct RunRequest {
    double years = 0;
    double capital = 0;
    double verificationPct = 0;
};

struct RunRecord {
    std::string id;
    std::string strategyId;
    int version = 0;
    std::int64_t createdAt = 0;
    std::optional<std::int64_t> finishedAt;
    std::string status;  // running | done | failed
    std::string error;
    RunRequest request;
    std::optional<std::string> phase;
    std::optional<double> share;
    std::int64_t kept = 0;
    nlohmann::json reports;                // {overall, construction, verification} or null
    nlohmann::json result;                 // the whole result, only when read alone; else null
    std::vector<std::string> description;  // the replayed version's lines, only when read alone
};

RunRecord createRun(store::Store& store, const std::string& strategyId, int version,
                    const RunRequest& request, std::int64_t nowMs);
std::optional<RunRecord> readRun(store::Store& store, const std::string& userId,
                                 const std::string& strategyId, const std::string& runId);
// Every run of the strategy, latest first, without results.
std::vector<RunRecord> listRuns(store::Store& store, const std::string& strategyId);

enum class Deletion { deleted, unknown, running };
Deletion deleteRun(store::Store& store, const std::string& userId, const std::string& strategyId,
                   const std::string& runId);

// The job side.
struct RunJob {
    std::string id;
    std::string strategyId;
    int version = 0;
    nlohmann::json rules;
    std::string strategyType;
    RunRequest request;
    int attempts = 0;  // engine starts that took it up, this one included
};
std::vector<std::string> runningRunIds(store::Store& store);
// Takes a running run up for the engine start marked `taker` (one more attempt), in one write:
// nothing when it is no longer running or that start holds it already, so a run queued twice is
// carried out once.
std::optional<RunJob> takeUp(store::Store& store, const std::string& runId,
                             const std::string& taker);
// A run the engine stopped on purpose: that start does not count against it.
void releaseRun(store::Store& store, const std::string& runId);
// Progress and the end change only a running run.
void saveProgress(store::Store& store, const std::string& runId, const std::string& phase,
                  std::optional<double> share, std::int64_t kept);
void finishRun(store::Store& store, const std::string& runId, const nlohmann::json& reports,
               const nlohmann::json& result, std::int64_t nowMs);
void failRun(store::Store& store, const std::string& runId, const std::string& error,
             std::int64_t nowMs);

}  // namespace tavro::rules::runs

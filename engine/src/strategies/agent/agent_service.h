#pragma once
// The agent's conversations: reading the state, sending a message, stopping and validating, and
// the turns, which run in the background one after the other. A turn is stored as running with
// what it reads; an engine that stops during a turn finds it at its next start and ends it as
// failed, so no turn stays running forever.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include "ai/turn_queue.h"
#include "clock/clock.h"
#include "store/store.h"
#include "strategies/agent/agent_model.h"

namespace tavro::agent {

struct SendRequest {
    std::string text;
    std::vector<std::string> files;
    std::optional<std::vector<Answer>> answers;
};

// A validation refused: what blocks it, in the service's words (answered as 422 `blocking`).
class BlockedValidation : public std::runtime_error {
  public:
    explicit BlockedValidation(std::vector<std::string> blocking)
        : std::runtime_error("agent: validation blocked"), blocking_(std::move(blocking)) {}
    const std::vector<std::string>& blocking() const { return blocking_; }

  private:
    std::vector<std::string> blocking_;
};

class AgentService {
  public:
    AgentService(store::Store& store, const clock::Clock& clock, std::unique_ptr<AgentModel> model,
                 std::chrono::milliseconds pace);

    // Each throws http::HttpError with a French text; 404 when the strategy is not the user's.
    nlohmann::json read(const std::string& userId, const std::string& strategyId);
    nlohmann::json send(const std::string& userId, const std::string& strategyId,
                        const SendRequest& request);
    nlohmann::json stop(const std::string& userId, const std::string& strategyId);
    // `version` and `agent`; 422 with `blocking` when the draft is not ready.
    nlohmann::json validate(const std::string& userId, const std::string& strategyId,
                            const std::optional<std::string>& changeNote);

    // Ends the turns a previous run of the engine left running; then runs queued turns until
    // `stop`.
    void work(std::stop_token stop);
    // Runs the next queued turn now; false when none is queued.
    bool runNext(std::stop_token shutdown = {});

  private:
    nlohmann::json state(SQLite::Database& db, const std::string& strategyId,
                         const std::string& name);
    void runTurn(const std::string& strategyId, std::stop_token shutdown);
    void runGuarded(const std::string& strategyId, std::stop_token shutdown);
    void recover();

    store::Store& store_;
    const clock::Clock& clock_;
    std::unique_ptr<AgentModel> model_;
    std::chrono::milliseconds pace_;
    std::string boot_;  // this process's mark on the turns it starts

    ai::TurnQueue turns_;
    std::mutex validating_;
};

}  // namespace tavro::agent

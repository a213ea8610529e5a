#pragma once
// The seam between the agent's conversation and whatever does the thinking. The engine's own is
// a deterministic simulation (simulated_agent.h); a provider-backed one plans a turn the same way,
// and the conversation, its storage and its calls stay as they are.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "strategies/agent/conversation.h"
#include "strategies/agent/understanding.h"
#include "strategies/files/strategy_files.h"

namespace tavro::agent {

struct TurnInput {
    int message = 0;  // the trader's message number (M{n})
    std::string text;
    std::vector<std::pair<rules::FileRecord, std::string>> files;  // with their bytes
    bool answered = false;
    std::vector<Answer> answers;
    std::string strategyName;
    std::int64_t nowMs = 0;
};

struct Step {
    std::string kind;  // thinking | activity
    std::string phase;
    std::string text;
};

struct ModelCall {
    std::string task;
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t costMicroUsd = 0;
};

struct TurnPlan {
    std::vector<Step> steps;
    Conversation after;
    std::string reply;
    std::vector<ModelCall> calls;
    std::vector<std::string> filesRead;
};

class AgentModel {
  public:
    virtual ~AgentModel() = default;
    virtual std::string id() const = 0;
    // The turn's spend as the conversation shows it: "3 appels au simulateur, 0 $, 2 s".
    virtual std::string costLine(std::int64_t calls, std::int64_t costMicroUsd,
                                 std::int64_t seconds) const = 0;
    virtual TurnPlan plan(const Conversation& before, const TurnInput& input) const = 0;
};

}  // namespace tavro::agent

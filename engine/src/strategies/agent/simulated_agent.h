#pragma once
// The engine's agent: the French reader and the rules it writes, with no model behind it. It says
// so, costs nothing, and counts its tokens on the texts it reads and writes.
#include "strategies/agent/agent_model.h"

namespace tavro::agent {

class SimulatedAgent final : public AgentModel {
  public:
    std::string id() const override;
    std::string costLine(std::int64_t calls, std::int64_t costMicroUsd,
                         std::int64_t seconds) const override;
    TurnPlan plan(const Conversation& before, const TurnInput& input) const override;
};

}  // namespace tavro::agent

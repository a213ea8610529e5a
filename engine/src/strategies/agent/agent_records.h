#pragma once
// The one encoder of `AgentState` and of its parts: every key the interface requires, nulls
// included, and only listed enumeration values.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "strategies/agent/agent_store.h"

namespace tavro::agent {

struct StateView {
    std::string strategyId;
    std::string name;
    std::string model;
    ConversationRow row;
    std::vector<Event> events;
    std::vector<rules::FileRecord> files;
    std::vector<VersionLine> versions;
};

nlohmann::json agentStateJson(const StateView& view);

nlohmann::json eventJson(const Event& event);
nlohmann::json questionItemJson(const Question& q);
nlohmann::json pointJson(const Point& p);

}  // namespace tavro::agent

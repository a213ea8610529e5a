#pragma once
#include <string_view>

namespace tavro::agent {

// The agent's conversations: one row per strategy (its state, its turn, its spend) and its events.
extern const std::string_view agentSchemaSql;

}  // namespace tavro::agent

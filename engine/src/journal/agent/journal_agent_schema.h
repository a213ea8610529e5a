#pragma once
#include <string_view>

namespace tavro::journal::agent {

// The journal agent's conversations, their events and its proposals.
extern const std::string_view journalAgentSchemaSql;

}  // namespace tavro::journal::agent

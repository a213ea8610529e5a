#pragma once
#include <chrono>
#include <memory>

namespace tavro::app {
struct Areas;
}

namespace tavro::journal::agent {

class JournalAgentService;

// The agent's routes under /api/journal/agent, its turn worker and its erased-user hook. Tests
// pass a short pace and run turns themselves through the returned service.
std::shared_ptr<JournalAgentService> install(app::Areas& areas, std::chrono::milliseconds pace);
void install(app::Areas& areas);

}  // namespace tavro::journal::agent

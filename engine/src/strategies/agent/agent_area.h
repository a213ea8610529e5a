#pragma once
#include <chrono>
#include <memory>

namespace tavro::app {
struct Areas;
}

namespace tavro::agent {

class AgentService;

// The agent's routes under /api/rules/strategies/{id}/agent and its turn worker.
void install(app::Areas& areas);

// The same with a chosen pause between a turn's steps; the service runs queued turns on
// `runNext` when no worker does.
std::shared_ptr<AgentService> install(app::Areas& areas, std::chrono::milliseconds pace);

}  // namespace tavro::agent

/*
 * Connects the agent service to the application: builds it with the simulated model, registers its
 * HTTP routes and adds a worker that runs its turns. The routes and the worker hold plain
 * references to the service, which areas owns, so areas must outlive their use. Handlers pass the
 * user and the strategy id from the path to the service and return its result as JSON.
 */
#include "strategies/agent/agent_area.h"

#include "app/areas.h"
#include "http/error.h"
#include "strategies/agent/agent_requests.h"
#include "strategies/agent/agent_service.h"
#include "strategies/agent/simulated_agent.h"

namespace tavro::agent {
namespace {

using nlohmann::json;

// Long enough for the conversation to show the agent at work, short enough not to wait on it.
constexpr std::chrono::milliseconds kStepPause{300};

void installRoutes(app::Areas& a, AgentService& agent) {
    auto& r = a.router;
    const std::string base = "/api/rules/strategies/{id:strategy}/agent";
    r.get(base, {}, [&agent](const http::Request& req) {
        return http::Response::json(agent.read(req.user().value, std::string(req.param("id"))));
    });
    r.post(base + "/messages", {.maxBody = 256 * 1024}, [&agent](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto body = sendRequest(req.object());
        return http::Response::json(agent.send(req.user().value, id, body));
    });
    r.post(base + "/stop", {.maxBody = 4096}, [&agent](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        // The returned object is unused: stop needs only the user and the strategy.
        req.object();
        return http::Response::json(agent.stop(req.user().value, id));
    });
    r.post(base + "/validate", {.maxBody = 8192}, [&agent](const http::Request& req) {
        const auto id = std::string(req.param("id"));
        const auto note = changeNote(req.object());
        try {
            return http::Response::json(agent.validate(req.user().value, id, note));
        } catch (const BlockedValidation& blocked) {
            // A blocked validation becomes a 422 whose body also lists what blocks it; other
            // exceptions leave the handler.
            json body = http::errorBody("Cette version n'est pas encore prête à être validée.");
            body["blocking"] = blocked.blocking();
            return http::Response::json(body, 422);
        }
    });
}

}  // namespace

// The returned pointer shares the count of the last entry in areas.owned but points at the
// service, so nothing may be added to that list between own() and the return.
std::shared_ptr<AgentService> install(app::Areas& areas, std::chrono::milliseconds pace) {
    auto& agent =
        areas.own<AgentService>(areas.store, areas.clock, std::make_unique<SimulatedAgent>(), pace);
    installRoutes(areas, agent);
    areas.workers.push_back([&agent](std::stop_token stop) { agent.work(stop); });
    // Shares the ownership of the areas' copy, for a caller that runs turns itself.
    return {areas.owned.back(), &agent};
}

// Dropping the returned pointer is harmless, since areas keeps its own share.
void install(app::Areas& areas) { install(areas, kStepPause); }

}  // namespace tavro::agent

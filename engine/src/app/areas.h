#pragma once
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/tools.h"
#include "clock/clock.h"
#include "http/identity.h"
#include "http/router.h"
#include "store/store.h"

namespace tavro::execution {
class ExecutionService;
}
namespace tavro::archive {
class PastFills;
}

namespace tavro::app {

// What an area gets to plug itself in at start-up: it adds its routes and tools, and the areas
// that own an identity source set it. An area's own state (its service, queue, cached answers) is
// one object made with `own`, which the engine keeps for its whole run; the area's routes, tools,
// workers and erased-user hook capture that object and the shared core by reference.
struct Areas {
    const Options& options;
    store::Store& store;
    const clock::Clock& clock;
    http::Router& router;
    ToolRegistry& tools;
    http::TokenVerifier tokenVerifier;  // set by the auth area
    http::OwnerLookup owner;            // set by the account area
    // Background work while serving (never for tools): each runs on its own thread until its stop
    // token is set, which happens before the store closes.
    std::vector<std::function<void(std::stop_token)>> workers;
    // Run when the auth area erases an account after its deletion delay, before the account goes:
    // each area that keeps data for users drops that user's.
    std::vector<std::function<void(const std::string& userId)>> userErased;

    // Makes an area's object, kept until the areas go (after the workers have stopped).
    template <class T, class... Args>
    T& own(Args&&... args) {
        auto object = std::make_shared<T>(std::forward<Args>(args)...);
        T& made = *object;
        owned.push_back(std::move(object));
        return made;
    }
    // The objects made by `own`, newest last.
    std::vector<std::shared_ptr<const void>> owned{};
    // Set by the execution area: the one way any module sends an order.
    execution::ExecutionService* execution = nullptr;
    // Set by the archive area: the quotas of past fills read trader by trader.
    archive::PastFills* pastFills = nullptr;
};

// Every area's install function, in one list (areas.cpp).
void installAreas(Areas& areas);

}  // namespace tavro::app

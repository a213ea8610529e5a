#pragma once
// The journal agent's conversations: read, send, stop, and the proposals applied or dismissed.
// Its turns run on the shared turn queue, one after the other, like the maker's.
#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "ai/turn_queue.h"
#include "clock/clock.h"
#include "store/store.h"
#include "strategies/agent/understanding.h"

namespace tavro::journal::agent {

struct MessageRequest {
    std::string conversation;
    std::string text;
    std::vector<std::string> attachments;
    std::optional<std::vector<tavro::agent::Answer>> answers;
    std::string intent = "chat";
    std::vector<std::string> entryIds;
    nlohmann::json scope = nlohmann::json::object();  // { view, filters, widen, timeZone, includeStrategies }
};

// `journal`, or `entry-` and the hexadecimal part of an entry id.
bool isConversation(const std::string& name);

class JournalAgentService {
  public:
    JournalAgentService(store::Store& store, const clock::Clock& clock, std::chrono::milliseconds pace);

    // Each answers `AgentState` or throws http::HttpError with a French text.
    nlohmann::json read(const std::string& userId, const std::string& conversation);
    nlohmann::json send(const std::string& userId, const MessageRequest& request);
    nlohmann::json stop(const std::string& userId, const std::string& conversation);
    // { proposal, result, agent }; 409 when stale, already dismissed, or no longer applicable.
    nlohmann::json apply(const std::string& userId, const std::string& proposalId,
                         const std::string& conversation, const nlohmann::json& edits);
    // { proposal, agent }.
    nlohmann::json dismiss(const std::string& userId, const std::string& proposalId,
                           const std::string& conversation);

    void work(std::stop_token stop);
    bool runNext(std::stop_token shutdown = {});

  private:
    void runTurn(const std::string& key, std::stop_token shutdown);
    void runGuarded(const std::string& key, std::stop_token shutdown);
    void recover();

    store::Store& store_;
    const clock::Clock& clock_;
    std::string boot_;
    ai::TurnQueue turns_;
};

}  // namespace tavro::journal::agent

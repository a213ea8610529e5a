#pragma once
// The engine's journal agent: a deterministic simulation that says so. It reads the quick-entry
// sentence exactly (quick_entry_reader.h), proposes tag batches asked in so many words, reads the
// view's figures from the query engine, asks its review questions, and never reads an image.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "strategies/agent/agent_model.h"
#include "strategies/agent/understanding.h"

namespace tavro::journal::agent {

struct JournalTurnInput {
    std::string userId;
    std::string conversation;
    std::string intent;  // chat | quick_entry | review | analyse_captures
    std::string text;
    std::vector<std::string> attachments;
    bool answered = false;
    std::vector<tavro::agent::Answer> answers;
    std::vector<std::string> scopeEntryIds;  // the first page of what the message read
    nlohmann::json scope;                    // the state's `scope` of this message
    std::string timeZone = "UTC";
    std::int64_t nowMs = 0;
};

struct PlannedProposal {
    std::string kind;
    std::string summary;
    nlohmann::json payload, preview;
};

struct JournalTurnPlan {
    std::vector<tavro::agent::Step> steps;
    std::string reply;
    nlohmann::json references = nlohmann::json::array();
    nlohmann::json knowledge;  // what the agent keeps after the turn
    std::vector<PlannedProposal> proposals;
    std::vector<tavro::agent::ModelCall> calls;
};

JournalTurnPlan planJournalTurn(SQLite::Database& db, const nlohmann::json& knowledge,
                                const JournalTurnInput& in);

// The questions the agent waits for, as the state's `pending` shows them, or null.
nlohmann::json pendingOf(const nlohmann::json& knowledge);

}  // namespace tavro::journal::agent

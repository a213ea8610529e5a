#pragma once
// Every AI call is written here, whoever makes it, so spend can be summed per user, service and
// model. A simulated call costs nothing and says so with its model id.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <string>

namespace tavro::ai {

struct CallRecord {
    std::string userId;
    std::string service;  // the area that called: "rules.agent", ...
    std::string task;     // what for: "read-message", "read-file", "write-rules"
    std::string model;
    std::int64_t inputTokens = 0;
    std::int64_t outputTokens = 0;
    std::int64_t costMicroUsd = 0;
    std::int64_t durationMs = 0;
    std::int64_t at = 0;
    // The provider answered with an error or not at all: such a call may still be billed.
    bool failed = false;
};

// Inside the caller's write transaction, so a call and what it produced commit together.
void recordCall(SQLite::Database& db, const CallRecord& call);

}  // namespace tavro::ai

#pragma once
// An agent proposal gives one entry at most: the entry it gave is remembered by proposal id.
#include <SQLiteCpp/Database.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavro::journal {

// The proposal id of a create body's `origin` ({ actor "agent", proposalId }), null without one;
// 422 for a malformed origin.
std::optional<std::string> proposalOf(const nlohmann::json& body);
// The entry a proposal already gave, while that entry still exists (trash included).
std::optional<std::string> entryOfProposal(SQLite::Database& db, const std::string& userId,
                                           const std::string& proposalId);
void rememberProposal(SQLite::Database& db, const std::string& userId,
                      const std::string& proposalId, const std::string& entryId);

}  // namespace tavro::journal

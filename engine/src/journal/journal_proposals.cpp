/*
 * Links an agent's proposal to the entry it gave, so that the same proposal id leads back to that
 * entry. proposalOf takes the id from the request, rememberProposal stores the link and
 * entryOfProposal reads it.
 */
#include "journal/journal_proposals.h"

#include <SQLiteCpp/Statement.h>

#include "http/error.h"

namespace tavro::journal {

using nlohmann::json;

std::optional<std::string> proposalOf(const json& body) {
    const auto origin = body.value("origin", json(nullptr));
    if (origin.is_null()) return std::nullopt;
    // value() throws on anything but an object, so the id is read from an object alone; other
    // shapes get the 422 below.
    const auto id = origin.is_object() ? origin.value("proposalId", json(nullptr)) : json(nullptr);
    if (!origin.is_object() || origin.value("actor", json(nullptr)) != "agent" || !id.is_string() ||
        id.get<std::string>().empty() || id.get<std::string>().size() > 100)
        throw http::HttpError(422, "L'origine de l'entrée ne convient pas.",
                              {{"origin", "Une proposition de l'agent est attendue : { actor agent, proposalId }."}});
    return id.get<std::string>();
}

std::optional<std::string> entryOfProposal(SQLite::Database& db, const std::string& userId,
                                           const std::string& proposalId) {
    // The join ignores a link whose entry row is gone, so the proposal then counts as not yet
    // used.
    SQLite::Statement q(db,
                        "SELECT p.entry_id FROM journal_proposal_entries p JOIN journal_entries e ON "
                        "e.id = p.entry_id WHERE p.user_id = ? AND p.proposal_id = ?");
    q.bind(1, userId);
    q.bind(2, proposalId);
    if (!q.executeStep()) return std::nullopt;
    return q.getColumn(0).getString();
}

void rememberProposal(SQLite::Database& db, const std::string& userId, const std::string& proposalId,
                      const std::string& entryId) {
    SQLite::Statement q(db,
                        "INSERT OR REPLACE INTO journal_proposal_entries (user_id, proposal_id, entry_id) "
                        "VALUES (?, ?, ?)");
    q.bind(1, userId);
    q.bind(2, proposalId);
    q.bind(3, entryId);
    q.exec();
}

}  // namespace tavro::journal

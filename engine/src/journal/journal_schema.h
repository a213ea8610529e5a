#pragma once
#include <string_view>

namespace tavro::journal {

// The journal's tables: templates and their versions, categories and values, entries with the
// index of their queried values and tags, saved views, settings, attachments, imports and the
// history of every change.
extern const std::string_view journalSchemaSql;
// Which entry each agent proposal gave, so a proposal never gives two.
extern const std::string_view journalProposalsSql;

}  // namespace tavro::journal

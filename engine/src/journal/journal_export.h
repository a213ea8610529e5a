#pragma once
// The journal as a ZIP: one CSV per template (";" and decimal comma, dates in the asked zone),
// `journal.md` (the chronological view, day by day) and, when asked, the captures.
#include <SQLiteCpp/Database.h>

#include <optional>
#include <string>

#include "journal/journal_model.h"
#include "journal/journal_zone.h"

namespace tavro::journal {

// Nothing when the archive would pass the export cap (the client offers it without captures).
std::optional<std::string> buildExport(SQLite::Database& db, const std::string& userId,
                                       const JournalShape& shape, const Zone& zone,
                                       bool withCaptures);

// A CSV cell: quoted when needed; a text that a spreadsheet would read as a formula (leading
// "=", "+", "-", "@", tab or carriage return) is prefixed with an apostrophe.
std::string csvCell(const std::string& text, bool neutralise = true);
// A member name made safe: no folder, no dot segment, no control or reserved character.
std::string safeMemberName(const std::string& name);

}  // namespace tavro::journal

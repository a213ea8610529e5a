#pragma once
// Templates as their user shapes them: every save appends a version (entries keep the one they
// were written with), a saved field keeps its id, type and options, and a field left out of a
// draft is kept archived so its values stay readable.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_model.h"

namespace tavro::journal {

// Checks a template draft against the journal and, for a new version, the previous one (null on
// creation). Throws 422 with every issue by path; new fields keep the id they came with, new
// options get theirs here.
TemplateVersion readTemplateDraft(const nlohmann::json& body, const JournalShape& shape,
                                  const TemplateVersion* previous);

// A version is a trade template's when its live fields hold a side, an entry and an exit.
bool versionIsTrade(const TemplateVersion& v);

// The stored and exchanged list of fields.

struct TemplateSaved {
    JournalTemplate tpl;
    TemplateVersion version;
};
TemplateSaved createTemplate(SQLite::Database& db, const std::string& userId,
                             const nlohmann::json& draft, std::int64_t nowMs);
// A new version; 404 for an unknown template, 409 "Rien n'a changé…" for an identical draft.
TemplateSaved reviseTemplate(SQLite::Database& db, const std::string& userId,
                             const std::string& templateId, const nlohmann::json& draft,
                             std::int64_t nowMs);
// Appends an already checked version (also what an undo writes) and records it in history
// unless `historyAction` is empty.
TemplateSaved appendVersion(SQLite::Database& db, const std::string& userId,
                            const JournalTemplate& tpl, TemplateVersion v, std::int64_t nowMs,
                            const std::string& historyAction,
                            const std::optional<std::string>& historyId = std::nullopt);
JournalTemplate archiveTemplate(SQLite::Database& db, const std::string& userId,
                                const std::string& templateId, bool archived, std::int64_t nowMs);
// Erases a template that nothing uses (no entry, trash included, no saved view, no setting);
// else 409 with the reason.
void deleteTemplate(SQLite::Database& db, const std::string& userId,
                    const std::string& templateId, std::int64_t nowMs);

}  // namespace tavro::journal

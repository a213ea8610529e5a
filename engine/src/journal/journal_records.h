#pragma once
// The one encoder of each record the journal sends.
#include <nlohmann/json.hpp>

#include "journal/journal_model.h"

namespace tavro::journal {

class Zone;

nlohmann::json fieldJson(const TemplateField& f);
// A version's fields as stored and sent, and back from what was stored.
nlohmann::json fieldsJson(const std::vector<TemplateField>& fields);
std::vector<TemplateField> fieldsFromStored(const nlohmann::json& list);
nlohmann::json versionJson(const TemplateVersion& v);
nlohmann::json templateJson(const JournalTemplate& t);
nlohmann::json categoryJson(const JournalCategory& c);
nlohmann::json computedJson(const ComputedFigures& c);
nlohmann::json entryJson(const JournalEntry& e);
// A `ListedEntry`: the entry with its template's name, its local day, title and choice labels.
nlohmann::json listedEntryJson(const JournalEntry& e, const JournalShape& shape, const Zone& zone);
nlohmann::json savedViewJson(const SavedView& v);
nlohmann::json attachmentJson(const Attachment& a);

}  // namespace tavro::journal

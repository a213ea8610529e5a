#pragma once
// What a client sends to write an entry, checked field by field against the entry's template
// version (422 with `issues` by path), and what the engine derives from it: figures, title,
// search text and the index rows of its queried values.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "journal/journal_model.h"

namespace tavro::journal {

struct EntryInput {
    std::string templateId;
    int templateVersion = 1;
    std::int64_t eventMs = 0;
    nlohmann::json values = nlohmann::json::object();
    std::vector<std::string> tags;
    std::string status = "saved";
    std::vector<std::string> attachments;
    std::optional<StrategyLink> strategy;
    std::optional<std::string> importId{};  // the file import that makes the entry
};

// What the check needs to know of the user's own things beyond the shape.
struct OwnedLookup {
    std::function<bool(const std::string&)> attachment;  // the user's attachment id
    std::function<bool(const std::string&)> strategy;    // a strategy of the user's library
};

// Reads a body of create (`creating`: template and version are read from it) or update (they
// are the entry's own, given in `fixed`). Throws http::HttpError 422 with every issue found.
EntryInput readEntryInput(const nlohmann::json& body, const JournalShape& shape,
                          const OwnedLookup& owned, const EntryInput* fixed);

struct IndexRow {
    std::string fieldId;
    std::optional<std::string> categoryId;
    std::optional<double> num;
    std::optional<std::string> txt;
};

struct DerivedEntry {
    ComputedFigures computed;
    std::string title;
    std::string searchText;
    std::vector<IndexRow> index;
    std::optional<StrategyLink> strategy;  // the link, else the first strategy field
    bool isTrade = false;
};

DerivedEntry deriveEntry(const TemplateVersion& version, const JournalShape& shape,
                         const nlohmann::json& values, const std::vector<std::string>& tags,
                         const std::optional<StrategyLink>& link);

// The display labels of the entry's choice values (field id to a label or a list of labels).
nlohmann::json choiceLabels(const TemplateVersion& version, const JournalShape& shape,
                            const nlohmann::json& values);

// Lower-cases ASCII and the accented Latin capitals, so a search finds "Émotion" with "émotion".
std::string foldCase(std::string_view text);

// A field id: "f" and 8 lower-case hexadecimal digits.
bool isFieldId(std::string_view text);
// A tag as kept: without a leading "#", trimmed.
std::string normaliseTag(std::string tag);

}  // namespace tavro::journal

#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavro::learning {

// The course's document model: blocks (`heading`, `paragraph`, `list`, `table`, `math`, `box`,
// `rule`) holding inline content (`text`, `strong`, `emph`, `math`, `break`), the same rules the
// interface decodes with. Each check answers the first fault found, in the interface's words, or
// nothing when the document is sound.
std::optional<std::string> checkBlocks(const nlohmann::json& blocks);
std::optional<std::string> checkInline(const nlohmann::json& content);

// Inline content as plain text: texts as they are, a break as a space, a formula as its TeX.
std::string plainText(const nlohmann::json& content);

// Deepest nesting a document may have, counted in block lists (or inline lists).
inline constexpr int kMaxDocumentDepth = 24;

}  // namespace tavro::learning

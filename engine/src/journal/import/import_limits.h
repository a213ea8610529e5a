/*
 * Sets the ceilings of the import as compile-time constants and gives them out in two forms: a
 * ReadLimits for reading and a JSON object for the interface. Both are built from the same
 * constants, so a changed value reaches both and they cannot drift apart.
 */
#pragma once
// The limits of the file import, sent to the interface with the files.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "journal/import/import_table.h"

namespace tavro::journal::import {

struct ImportLimits {
    static constexpr std::int64_t maxFileBytes = 10 * 1024 * 1024;
    static constexpr std::int64_t maxRows = 50000;
    static constexpr int maxColumns = 100;
    static constexpr int expiresAfterHours = 48;
    static constexpr int previewRows = 10;
    static constexpr int maxPages = 20;
    static constexpr std::int64_t maxChars = 200000;
    static constexpr int maxDocumentRows = 500;
};

inline ReadLimits serviceReadLimits() {
    ReadLimits l;
    // With maxRows at 50000 this passes 50001, so a full table still has room for its header line,
    // while the JSON keeps showing 50000.
    l.maxRows = ImportLimits::maxRows + 1;  // the data rows and a header row
    l.maxColumns = ImportLimits::maxColumns;
    l.maxPages = ImportLimits::maxPages;
    l.maxChars = ImportLimits::maxChars;
    l.maxDocumentRows = ImportLimits::maxDocumentRows;
    return l;
}

// The maxRows under "documents" is the smaller maxDocumentRows, 500 against 50000 for the outer
// key.
inline nlohmann::json limitsJson() {
    return {{"accept",
             {".csv", ".tsv", ".txt", ".xlsx", ".ods", ".json", ".html", ".htm", ".pdf", ".docx",
              ".png", ".jpg", ".jpeg", ".webp", ".gif", ".md"}},
            {"maxFileBytes", ImportLimits::maxFileBytes},
            {"maxRows", ImportLimits::maxRows},
            {"maxColumns", ImportLimits::maxColumns},
            {"expiresAfterHours", ImportLimits::expiresAfterHours},
            {"previewRows", ImportLimits::previewRows},
            {"documents",
             {{"maxPages", ImportLimits::maxPages},
              {"maxChars", ImportLimits::maxChars},
              {"maxRows", ImportLimits::maxDocumentRows}}}};
}

}  // namespace tavro::journal::import

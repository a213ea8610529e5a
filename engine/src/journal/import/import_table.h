#pragma once
// What every reader of an imported file makes: one or more sheets of text cells, row by row, as
// the file wrote them. Values are read later, by the check, with the plan's choices.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro::journal::import {

struct Sheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;
    std::int64_t rowCount = 0;  // rows seen, kept or not
    bool tooLarge = false;      // more rows than the limit: not kept
    int cutColumns = 0;         // columns beyond the limit, left out
    // Semicolon-separated text is written where the comma is the decimal separator: the
    // separator read when a column's numbers do not tell.
    bool decimalComma = false;
    // A workbook writes its number cells as plain numbers with a point, whatever the user's
    // locale: those are read so even when the plan says decimal comma.
    bool typedNumbers = false;
};

// A document the simulated agent turns into a table on request.
struct DocumentInfo {
    std::string kind{};  // pdf | image | word | text
    std::optional<int> pages{};
    bool read = false;
    bool checked = false;
    int blanked = 0;
    bool more = false;
    std::string note{};
    std::string model{};
    double costUsd = 0;
};

struct ReadFile {
    std::string kind;  // csv | xlsx | ods | json | html | document
    std::vector<Sheet> sheets;
    std::optional<DocumentInfo> document;
    std::string documentText;  // the text a document holds, for the agent's reading
};

// Limits every reader enforces; the defaults are the service's, tests pass smaller ones.
struct ReadLimits {
    std::int64_t maxRows = 50000;
    int maxColumns = 100;
    // A 50 000-row sheet is some 20 MiB of XML; its parsed tree takes a few times that.
    std::int64_t maxUnzippedBytes = 64LL * 1024 * 1024;  // per archive member
    std::int64_t maxUnzippedTotal = 96LL * 1024 * 1024;  // whole archive
    int maxPages = 20;
    std::int64_t maxChars = 200000;
    int maxDocumentRows = 500;
};

// Appends a row to a sheet within the limits: counts it, cuts extra columns, stops keeping rows
// past the row limit.
void addRow(Sheet& sheet, std::vector<std::string> row, const ReadLimits& limits);
// Drops trailing empty cells of each row and trailing empty rows.
void trimSheet(Sheet& sheet);

}  // namespace tavro::journal::import

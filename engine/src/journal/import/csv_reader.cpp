#include "journal/import/csv_reader.h"

#include <array>
#include <map>

namespace tavro::journal::import {
namespace {

// Calls `onRow` with each record of `text`; stops early when it returns false.
template <class OnRow>
void parseRecords(std::string_view text, char delimiter, OnRow&& onRow) {
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false, wasQuoted = false;
    std::size_t i = 0;
    auto endCell = [&] {
        row.push_back(std::move(cell));
        cell.clear();
        wasQuoted = false;
    };
    while (i < text.size()) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    i += 2;
                    continue;
                }
                quoted = false;
            } else {
                cell += c;
            }
            ++i;
            continue;
        }
        if (c == '"' && cell.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
        } else if (c == delimiter) {
            endCell();
        } else if (c == '\r' || c == '\n') {
            endCell();
            if (!onRow(std::move(row))) return;
            row.clear();
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cell += c;
        }
        ++i;
    }
    if (!cell.empty() || !row.empty() || wasQuoted) {
        endCell();
        onRow(std::move(row));
    }
}

}  // namespace

char detectDelimiter(std::string_view text) {
    // The delimiter that splits the first lines into the same number of fields, above one, most
    // often; ties go to the order below (";" first: a French export uses it with decimal commas).
    constexpr std::array<char, 4> candidates{';', ',', '\t', '|'};
    char best = ',';
    int bestScore = -1;
    for (char d : candidates) {
        std::map<std::size_t, int> widths;
        int lines = 0;
        parseRecords(text, d, [&](std::vector<std::string> row) {
            if (!(row.size() == 1 && row[0].empty())) ++widths[row.size()];
            return ++lines < 30;
        });
        int score = 0;
        std::size_t width = 0;
        for (const auto& [w, n] : widths)
            if (w > 1 && n > score) score = n, width = w;
        // A wider consistent split wins among equally consistent ones.
        const int weighted = score * 1000 + static_cast<int>(std::min<std::size_t>(width, 999));
        if (score > 0 && weighted > bestScore) bestScore = weighted, best = d;
    }
    return best;
}

CsvRead readCsv(std::string_view bytes, const ReadLimits& limits) {
    auto decoded = decodeText(bytes);
    CsvRead out;
    out.encoding = decoded.encoding;
    out.delimiter = detectDelimiter(decoded.text);
    out.sheet.name = "Feuille 1";
    out.sheet.decimalComma = out.delimiter == ';';
    parseRecords(decoded.text, out.delimiter, [&](std::vector<std::string> row) {
        if (row.size() == 1 && row[0].empty()) row.clear();
        addRow(out.sheet, std::move(row), limits);
        return true;
    });
    trimSheet(out.sheet);
    return out;
}

}  // namespace tavro::journal::import

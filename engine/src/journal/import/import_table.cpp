/*
 * Holds a sheet to its limits while a reader adds rows one by one, then drops the empty tail, so
 * trimSheet belongs after the last addRow.
 */
#include "journal/import/import_table.h"

#include <algorithm>

namespace tavro::journal::import {

void addRow(Sheet& sheet, std::vector<std::string> row, const ReadLimits& limits) {
    while (!row.empty() && row.back().empty()) row.pop_back();
    ++sheet.rowCount;
    // With maxRows 3, a fourth row empties the sheet for good, while rowCount still says 4.
    if (sheet.rowCount > limits.maxRows) {
        sheet.tooLarge = true;
        sheet.rows.clear();
        return;
    }
    if (static_cast<int>(row.size()) > limits.maxColumns) {
        sheet.cutColumns =
            std::max(sheet.cutColumns, static_cast<int>(row.size()) - limits.maxColumns);
        row.resize(limits.maxColumns);
    }
    sheet.rows.push_back(std::move(row));
}

void trimSheet(Sheet& sheet) {
    while (!sheet.rows.empty() && sheet.rows.back().empty()) {
        sheet.rows.pop_back();
        --sheet.rowCount;
    }
    if (sheet.tooLarge) sheet.rows.clear();
}

}  // namespace tavro::journal::import

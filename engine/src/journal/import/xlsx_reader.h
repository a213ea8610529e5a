#pragma once
// Excel workbooks (.xlsx): every sheet, shared strings and inline strings, dates (serial numbers
// in a date format) written as ISO date texts.
#include <vector>

#include "journal/import/import_table.h"
#include "journal/import/zip_archive.h"

namespace tavro::journal::import {

bool isXlsx(const ZipArchive& zip);
std::vector<Sheet> readXlsx(ZipArchive& zip, const ReadLimits& limits);

// A serial date of the 1900 system (or 1904) as "YYYY-MM-DD" or "YYYY-MM-DD HH:MM[:SS]".
std::string serialDateText(double serial, bool date1904);
// The column index (0-based) of a cell reference such as "AB12"; -1 when it has no letters.
int columnOfReference(std::string_view ref);

}  // namespace tavro::journal::import

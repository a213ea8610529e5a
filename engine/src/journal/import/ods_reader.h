#pragma once
// OpenDocument spreadsheets (.ods): every table of content.xml, repeated rows and cells expanded
// within the limits, dates from their ISO value.
#include <vector>

#include "journal/import/import_table.h"
#include "journal/import/zip_archive.h"

namespace tavro::journal::import {

bool isOds(ZipArchive& zip);
std::vector<Sheet> readOds(ZipArchive& zip, const ReadLimits& limits);

}  // namespace tavro::journal::import

#pragma once
// Delimited text (CSV, TSV): encoding from the bytes, delimiter from the first lines, quotes as
// spreadsheets write them (a doubled quote inside a quoted field, line breaks kept inside).
#include <string_view>

#include "journal/import/import_table.h"
#include "journal/import/text_decoding.h"

namespace tavro::journal::import {

struct CsvRead {
    Sheet sheet;
    char delimiter = ',';
    Encoding encoding = Encoding::utf8;
};

CsvRead readCsv(std::string_view bytes, const ReadLimits& limits);
// The delimiter of decoded text among ',', ';', tab and '|'.
char detectDelimiter(std::string_view text);

}  // namespace tavro::journal::import

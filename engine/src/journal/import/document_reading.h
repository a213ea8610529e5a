#pragma once
// The simulated agent's reading of a document into a table. It copies what the text holds and
// nothing else: the table is the longest run of lines split alike (tabs, bars, semicolons or
// wide gaps), each value a piece of the text; a missing cell stays blank and is counted, lines
// outside the table are said, never guessed at.
#include <string>

#include "journal/import/import_table.h"

namespace tavro::journal::import {

struct DocumentReading {
    Sheet sheet;
    bool checked = false;  // every value was found again in the document's text
    int blanked = 0;
    bool more = false;
    std::string note;
};

// Throws http::HttpError 422 when the text holds no table.
DocumentReading readDocumentTable(const std::string& text, const ReadLimits& limits);

}  // namespace tavro::journal::import

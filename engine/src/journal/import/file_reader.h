#pragma once
// Recognises an uploaded file by its bytes (its name is a label and only tells a text from a
// CSV) and reads it with its reader. Throws http::HttpError 415 for a type Tavro does not read,
// 422 for a file it cannot read.
#include <string>
#include <string_view>

#include "journal/import/import_table.h"

namespace tavro::journal::import {

ReadFile readFile(std::string_view bytes, const std::string& name, const ReadLimits& limits);

// The kind's words for a document kind: "un PDF", "une image", "un document Word", "un texte".
std::string documentWords(const std::string& kind);

}  // namespace tavro::journal::import

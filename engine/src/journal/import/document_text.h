#pragma once
// The text of a document that is not a table: a PDF's text layer (poppler), a Word file's
// paragraphs and tables (word/document.xml), a plain text. An image has no text to read here.
#include <optional>
#include <string>
#include <string_view>

#include "journal/import/import_table.h"
#include "journal/import/zip_archive.h"

namespace tavro::journal::import {

struct DocumentText {
    std::string kind;  // pdf | image | word | text
    std::optional<int> pages;
    std::string text;  // lines; Word table cells are joined by tabs
};

bool isPdf(std::string_view bytes);
std::optional<std::string> imageType(std::string_view bytes);
DocumentText readPdf(std::string_view bytes, const ReadLimits& limits);
bool isDocx(const ZipArchive& zip);
DocumentText readDocx(ZipArchive& zip, const ReadLimits& limits);

}  // namespace tavro::journal::import

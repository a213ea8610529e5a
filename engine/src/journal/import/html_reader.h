#pragma once
// Tables of an HTML page, read with an HTML5 parser (gumbo): one sheet per <table>, cells from
// <td> and <th>, their text with white space collapsed.
#include <string_view>
#include <vector>

#include "journal/import/import_table.h"

namespace tavro::journal::import {

std::vector<Sheet> readHtml(std::string_view bytes, const ReadLimits& limits);
bool looksLikeHtml(std::string_view text);
// An upper bound of the nesting depth of a page's elements, from its tags alone.
std::size_t nestingBound(std::string_view text);

}  // namespace tavro::journal::import

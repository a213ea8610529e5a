#pragma once
// JSON tables: a list of objects (keys become columns, in order of first appearance), or an
// object holding such a list (`entries`, `trades`, `rows` or its only list), as other tools and
// Tavro's own answers write them. Nested values are kept as their JSON text.
#include <string_view>

#include "journal/import/import_table.h"

namespace tavro::journal::import {

Sheet readJson(std::string_view bytes, const ReadLimits& limits);

}  // namespace tavro::journal::import

/*
 * Gives other code the SQL that creates the archive's tables.
 */
#pragma once
#include <string_view>

namespace tavro::archive {

extern const std::string_view archiveSchemaSql;

}  // namespace tavro::archive

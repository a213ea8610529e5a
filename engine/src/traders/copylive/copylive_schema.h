/*
 * Declares the SQL that creates the copies and events tables.
 */
#pragma once
#include <string_view>

namespace tavro::traders::copylive {

extern const std::string_view copyLiveSchemaSql;

}  // namespace tavro::traders::copylive

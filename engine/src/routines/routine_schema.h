/*
 * Declares the SQL script that creates the routine, report and run tables.
 */
#pragma once
#include <string_view>

namespace tavro::routines {

extern const std::string_view routineSchemaSql;

}  // namespace tavro::routines

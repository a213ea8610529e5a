/*
 * Declares the SQL text that creates the tables behind the long-run reads.
 */
#pragma once
#include <string_view>

namespace tavro::traders::longrun {

extern const std::string_view longRunSchemaSql;

}  // namespace tavro::traders::longrun

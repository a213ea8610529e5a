/*
 * Declares the SQL text that creates the execution and demo tables.
 */
#pragma once
#include <string_view>

namespace tavro::execution {
extern const std::string_view executionSchemaSql;
}

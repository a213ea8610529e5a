/*
 * Declares the SQL text that sets up ghost run storage.
 */
#pragma once
#include <string_view>

namespace tavro::traders::ghost {

extern const std::string_view ghostSchemaSql;

}  // namespace tavro::traders::ghost

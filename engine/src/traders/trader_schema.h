/*
 * Gives other code the traders module's SQL schema as one read-only text.
 */
#pragma once
#include <string_view>

namespace tavro::traders {

extern const std::string_view traderSchemaSql;

}  // namespace tavro::traders

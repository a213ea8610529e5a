#pragma once
#include <string_view>

namespace tavro::rules {

// The strategy library's tables: strategies, their numbered versions, their files.
extern const std::string_view strategySchemaSql;

}  // namespace tavro::rules

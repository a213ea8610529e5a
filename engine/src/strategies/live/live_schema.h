#pragma once
#include <string_view>

namespace tavro::live {

// Live runs of locked strategy versions and the journal of each.
extern const std::string_view liveSchemaSql;

}  // namespace tavro::live

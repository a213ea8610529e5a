#pragma once
#include <string_view>

namespace tavro::auth {

// The auth area's tables (one migration of the store's ordered list).
extern const std::string_view schemaSql;

}  // namespace tavro::auth

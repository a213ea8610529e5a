#pragma once

namespace tavro::auth {

// The auth area's tables (one migration of the store's ordered list).
extern const char* const schemaSql;

}  // namespace tavro::auth

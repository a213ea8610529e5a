#pragma once
#include <string_view>

namespace tavro::store {

// The core tables: the computer's owner (claim and release) and the durability probe the
// `seed soak` tool writes.
extern const std::string_view coreSchema;

}  // namespace tavro::store

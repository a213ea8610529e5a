#pragma once
#include <span>
#include <string_view>

namespace tavro::store {

// One numbered schema step of one area. Versions are strictly increasing in the list.
struct Migration {
  int version;
  std::string_view area;
  std::string_view sql;
};

// The engine's ordered list (migrations.cpp).
std::span<const Migration> migrations();

}  // namespace tavro::store

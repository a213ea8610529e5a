#pragma once

#include <string_view>

#include "core/asset_table.h"

namespace tavro {

// Finds the entry that answers a request path (no query): the path, then with ".html", then with
// "/index.html", then the page itself, so every unknown address inside the origin gets the page.
const Asset* find_asset(std::string_view path, AssetTable table);

}  // namespace tavro

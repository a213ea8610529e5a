/*
 * Maps a request path to an embedded file by trying exact keys in a fixed order, with the page as
 * fallback. The result is null only when the table has no "/index.html".
 */
#include "core/asset_lookup.h"

#include <string>

namespace tavro {
namespace {

const Asset* entry(std::string_view key, AssetTable table) {
    for (const Asset& asset : table) {
        if (asset.key == key) return &asset;
    }
    return nullptr;
}

}  // namespace

const Asset* find_asset(std::string_view path, AssetTable table) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    // "/guide/" is looked up as "/guide", "/guide.html", then "/guide/index.html".
    const std::string base = path.empty() ? std::string("/index.html") : std::string(path);
    for (const std::string& key : {base, base + ".html", base + "/index.html"}) {
        if (const Asset* hit = entry(key, table)) return hit;
    }
    return entry("/index.html", table);
}

}  // namespace tavro

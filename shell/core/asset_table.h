#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace tavro {

// One file of the interface, stored brotli-compressed; `key` is its path from the root
// ("/index.html").
struct Asset {
    std::string_view key;
    std::span<const unsigned char> compressed;
    std::size_t size;  // of the file itself, once decompressed
};

using AssetTable = std::span<const Asset>;

// The table built into the executable from the interface's build output (generated at build time).
AssetTable embedded_assets();

}  // namespace tavro

/*
 * Finds an asset's type by scanning a small table for the lower-cased text after the last dot of
 * its file name.
 */
#include "core/mime_type.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tavro {
namespace {

// The size must match the number of rows: a spare slot would hold an empty extension and match a
// name ending in a dot.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> by_extension{{
    {"html", "text/html"},        {"js", "text/javascript"},
    {"mjs", "text/javascript"},   {"css", "text/css"},
    {"svg", "image/svg+xml"},     {"json", "application/json"},
    {"map", "application/json"},  {"ico", "image/vnd.microsoft.icon"},
    {"png", "image/png"},         {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},       {"gif", "image/gif"},
    {"webp", "image/webp"},       {"avif", "image/avif"},
    {"woff", "font/woff"},        {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},          {"otf", "font/otf"},
    {"wasm", "application/wasm"}, {"txt", "text/plain"},
}};

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name. Cutting the folders off
    // first keeps the dot in "v1.2/readme" from counting.
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string extension(name.substr(dot + 1));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [known, type] : by_extension) {
        if (known == extension) return type;
    }
    return "application/octet-stream";
}

}  // namespace tavro

/*
 * Builds the complete answer for one embedded file. The target loses its query, find_asset picks
 * the entry, and the headers are built and checked before the body is decompressed. A failure in
 * either step replaces the whole answer with a plain 500, so no partial one is returned.
 */
#include "core/asset_response.h"

#include <algorithm>

#include "core/asset_lookup.h"
#include "core/brotli_decode.h"
#include "core/mime_type.h"

namespace tavro {
namespace {

constexpr std::string_view plain_text = "text/plain; charset=utf-8";

// A field value a web view accepts: visible ASCII, blanks and tabs.
bool valid_header_value(std::string_view value) {
    return std::all_of(value.begin(), value.end(),
                       [](unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
}

AssetResponse plain(int status, std::string_view body) {
    return {status, {{"Content-Type", std::string(plain_text)}}, std::string(body)};
}

// Cuts at the first '?' or '#', and turns an empty path into "/".
std::string_view request_path(std::string_view target) {
    target = target.substr(0, target.find_first_of("?#"));
    return target.empty() ? std::string_view("/") : target;
}

}  // namespace

AssetResponse serve_asset(std::string_view target, AssetTable table,
                          std::string_view content_security_policy) {
    const Asset* asset = find_asset(request_path(target), table);
    if (asset == nullptr) return plain(404, "Introuvable.");

    // The type follows the key found, not the path asked for, so "/guide" answered by
    // "/guide.html" is typed by the latter.
    const std::string_view mime = mime_type_for(asset->key);
    AssetResponse response;
    response.headers.push_back({"Content-Type", std::string(mime)});
    response.headers.push_back({"X-Content-Type-Options", "nosniff"});
    if (mime.starts_with("text/html")) {
        response.headers.push_back(
            {"Content-Security-Policy", std::string(content_security_policy)});
        response.headers.push_back({"Cache-Control", "no-cache"});
    }
    // The policy comes from the caller, and a line break inside it, for one, makes the answer a
    // 500.
    for (const Header& header : response.headers) {
        if (!valid_header_value(header.value)) return plain(500, "Erreur.");
    }
    std::optional<std::string> body = brotli_decode(asset->compressed, asset->size);
    if (!body) return plain(500, "Erreur.");
    response.body = std::move(*body);
    return response;
}

}  // namespace tavro

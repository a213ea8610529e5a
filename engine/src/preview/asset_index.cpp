/*
 * Reads a built web folder into memory once and then answers lookups from a hash map. load walks
 * the folder, asks contentTypeFor for the type of each kept file and stores the bytes under a key
 * made from the relative path; after that, find touches the map and not the disk.
 */
#include "preview/asset_index.h"

#include <fstream>
#include <sstream>

namespace tavro::preview {

namespace fs = std::filesystem;

namespace {
constexpr std::size_t kMaxAssetBytes = 64 * 1024 * 1024;
}

std::string_view contentTypeFor(std::string_view ext) {
  static const std::pair<std::string_view, std::string_view> types[] = {
      {".html", "text/html; charset=utf-8"},   {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"}, {".css", "text/css; charset=utf-8"},
      {".json", "application/json; charset=utf-8"}, {".svg", "image/svg+xml"},
      {".png", "image/png"},                    {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},                  {".webp", "image/webp"},
      {".ico", "image/x-icon"},                 {".woff", "font/woff"},
      {".woff2", "font/woff2"},                 {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},    {".wasm", "application/wasm"},
      {".webmanifest", "application/manifest+json"},
  };
  for (const auto& [e, t] : types)
    if (e == ext) return t;
  return "application/octet-stream";
}

AssetIndex AssetIndex::load(const fs::path& root) {
  AssetIndex index;
  std::error_code ec;
  if (!fs::is_directory(root, ec)) return index;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    // An error on one file does not end the walk: continue reaches increment, which overwrites ec
    // before the loop tests it.
    if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
    // The generic form has forward slashes on every platform, as the keys must match URL paths.
    const auto rel = fs::relative(it->path(), root, ec).generic_string();
    if (ec || rel.empty() || rel.starts_with(".")) continue;
    // On failure file_size returns the largest value of its type, so a file whose size can't be
    // read is skipped here too.
    if (it->file_size(ec) > kMaxAssetBytes) continue;
    std::ifstream in(it->path(), std::ios::binary);
    std::ostringstream body;
    body << in.rdbuf();
    const auto ext = it->path().extension().string();
    Asset a{body.str(), std::string(contentTypeFor(ext)), ext == ".html", rel.starts_with("assets/")};
    index.assets_.emplace("/" + rel, std::move(a));
  }
  return index;
}

const Asset* AssetIndex::find(std::string_view key) const {
  const auto it = assets_.find(std::string(key));
  return it == assets_.end() ? nullptr : &it->second;
}

}  // namespace tavro::preview

#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace tavro::preview {

struct Asset {
  std::string body;
  std::string contentType;
  bool html = false;
  bool immutable = false;  // content-hashed files under /assets/
};

// The built interface, read once at start into memory and looked up by exact key ("/assets/x.js").
// A request path is only ever compared with these keys, never joined onto the folder. Regular
// files only: links and special files are skipped.
class AssetIndex {
 public:
  static AssetIndex load(const std::filesystem::path& root);

  const Asset* find(std::string_view key) const;
  const Asset* index() const { return find("/index.html"); }
  std::size_t size() const { return assets_.size(); }

 private:
  std::unordered_map<std::string, Asset> assets_;
};

std::string_view contentTypeFor(std::string_view extension);

}  // namespace tavro::preview

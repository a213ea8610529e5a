#pragma once
// A ZIP archive read from memory, each member inflated within a cap so that a small file that
// unpacks to gigabytes (a zip bomb) is refused after the cap, whatever sizes its header claims.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace tavro::journal::import {

class ZipArchive {
  public:
    // Null when the bytes are not a ZIP archive.
    static std::unique_ptr<ZipArchive> open(std::string_view bytes, std::int64_t maxMemberBytes,
                                            std::int64_t maxTotalBytes);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    std::vector<std::string> names() const;
    bool has(const std::string& name) const;
    // The member's bytes; null when absent. Throws http::HttpError 422 past the caps.
    std::optional<std::string> read(const std::string& name);

  private:
    ZipArchive() = default;
    ::zip* zip_ = nullptr;
    std::string bytes_;
    std::int64_t maxMember_ = 0, maxTotal_ = 0, total_ = 0;
};

}  // namespace tavro::journal::import

#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tavro {

// A fresh folder only this user can enter (mode 0700), removed with everything in it when the
// object goes; releases are downloaded there and nowhere a manifest could name.
class PrivateFolder {
  public:
    static std::optional<PrivateFolder> create(const std::filesystem::path& parent,
                                               std::string& error);
    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    ~PrivateFolder();

    const std::filesystem::path& path() const { return path_; }

  private:
    explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
    std::filesystem::path path_;
};

}  // namespace tavro

#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavro::execution {

// Demo-platform keys at rest: each sealed with libsodium's secretbox (XSalsa20-Poly1305) under
// the install's own key, <data>/execution/key-vault.key (folder 0700, file 0600), made at first
// use from the system's random source. Nothing here is ever logged.
class KeyVault {
  public:
    explicit KeyVault(std::filesystem::path dataDir) : dataDir_(std::move(dataDir)) {}

    struct Sealed {
        std::vector<unsigned char> nonce, box;
    };
    Sealed seal(const std::string& plain);
    // nullopt when the box was not sealed under this install's key (or was altered).
    std::optional<std::string> open(const Sealed& sealed);

  private:
    const std::vector<unsigned char>& key();
    std::filesystem::path dataDir_;
    std::vector<unsigned char> key_;
};

}  // namespace tavro::execution

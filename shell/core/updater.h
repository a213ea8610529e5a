#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/https_client.h"
#include "core/minisign.h"
#include "core/semantic_version.h"
#include "core/status.h"
#include "core/update_manifest.h"

namespace tavro {

struct UpdaterConfig {
    std::vector<std::string> endpoints;
    std::string public_key;  // base64 of the minisign .pub file
    bool require_signed_version = true;
    std::string running_version;
};

struct UpdateOffer {
    UpdateManifest release;
    SemanticVersion running;
};

inline constexpr std::size_t kMaxManifestBytes = 1u << 20;
inline constexpr std::size_t kMaxReleaseBytes = 1u << 30;

// Checks the endpoints for a newer release, downloads it and verifies its signature.
class Updater {
  public:
    // The updater, or why it cannot be set up.
    static std::variant<Updater, std::string> build(const UpdaterConfig& config,
                                                    const HttpsClient& http);

    // The offer when the first endpoint that answers has a newer release; nullopt when this
    // version is the latest; the error when no endpoint gave a usable manifest.
    std::variant<std::optional<UpdateOffer>, std::string> check() const;

    // Downloads the release into `folder` (a private one) and verifies it; the verified file.
    std::variant<std::filesystem::path, std::string> download(
        const UpdateOffer& offer, const std::filesystem::path& folder) const;

  private:
    Updater(const UpdaterConfig& config, minisign::PublicKey key, SemanticVersion running,
            const HttpsClient& http)
        : config_(config), key_(key), running_(std::move(running)), http_(&http) {}

    UpdaterConfig config_;
    minisign::PublicKey key_;
    SemanticVersion running_;
    const HttpsClient* http_;
};

}  // namespace tavro

/*
 * Finds a newer release and brings it to disk: build turns the configuration into an updater,
 * check picks an offer from the endpoints, and download fetches that offer's file and hands back
 * its path once the signature checks have passed. Failures travel as strings inside the returned
 * variants.
 */
#include "core/updater.h"

namespace tavro {

std::variant<Updater, std::string> Updater::build(const UpdaterConfig& config,
                                                  const HttpsClient& http) {
    if (config.endpoints.empty()) return std::string("no update endpoint is configured");
    for (const auto& endpoint : config.endpoints) {
        if (!http.allows(endpoint)) return "the endpoint " + endpoint + " is not an https address";
    }
    if (config.public_key.empty()) return std::string("no update public key is configured");
    auto key = minisign::parse_public_key_base64(config.public_key);
    if (auto* refused = std::get_if<std::string>(&key)) return *refused;
    auto running = parse_semantic_version(config.running_version);
    if (!running)
        return "the running version " + config.running_version + " is not a semantic version";
    // The configuration is copied, but the client is kept as a pointer, so http must outlive the
    // updater.
    return Updater(config, std::get<minisign::PublicKey>(key), *running, http);
}

std::variant<std::optional<UpdateOffer>, std::string> Updater::check() const {
    // Keeps the latest failure only. As build refuses an empty list, it has been set by the last
    // endpoint whenever the loop runs out.
    std::string last_error;
    for (const auto& endpoint : config_.endpoints) {
        std::string body;
        if (Status got = http_->get_text(endpoint, kMaxManifestBytes, body); !got.ok()) {
            last_error = got.error();
            continue;
        }
        auto reading = parse_update_manifest(body);
        if (auto* refused = std::get_if<std::string>(&reading)) {
            last_error = endpoint + ": " + *refused;
            continue;
        }
        auto& manifest = std::get<UpdateManifest>(reading);
        // The first readable manifest settles the answer: with 0.1.21 running, a manifest for
        // 0.1.21 gives nullopt and later endpoints are not asked.
        if (!(manifest.version > running_)) return std::optional<UpdateOffer>();
        return std::optional<UpdateOffer>(UpdateOffer{std::move(manifest), running_});
    }
    return last_error;
}

std::variant<std::filesystem::path, std::string> Updater::download(
    const UpdateOffer& offer, const std::filesystem::path& folder) const {
    auto signature = minisign::parse_signature(offer.release.signature);
    if (auto* refused = std::get_if<std::string>(&signature)) return *refused;
    const auto& sig = std::get<minisign::Signature>(signature);
    // Nothing is fetched for a release signed with another key.
    if (sig.key_id != key_.key_id) return std::string("the file is signed with another key");

    // The name is ours, never one taken from the manifest.
    const std::filesystem::path file = folder / "release";
    if (Status got = http_->get_file(offer.release.url, kMaxReleaseBytes, file); !got.ok()) {
        return got.error();
    }
    if (Status verified = minisign::verify_file(file, sig, key_); !verified.ok())
        return verified.error();
    // Looked at only once verify_file has accepted the file. A comment holding version:0.1.20 is
    // refused for an offer of 0.1.21.
    if (config_.require_signed_version &&
        !trusted_comment_states_version(sig.trusted_comment, offer.release.version)) {
        return "the signature does not state the version " + offer.release.version.text();
    }
    return file;
}

}  // namespace tavro

/*
 * Carries one update check from the configuration to the installer. Each stage gives either its
 * result or a reason in words, and a reason is logged and ends the run. The private folder lives
 * in this function's scope, so it is removed on every normal return once the download is over,
 * whether refused or failed to install.
 */
#include "core/update_check.h"

#include "core/private_folder.h"
#include "core/update_dialogs.h"

namespace tavro {

void check_for_update(const UpdaterConfig& config, const UpdateCheckParts& parts) {
    auto built = Updater::build(config, parts.http);
    if (auto* reason = std::get_if<std::string>(&built)) {
        parts.log("updates: not checked (" + *reason + ")");
        return;
    }
    const auto& updater = std::get<Updater>(built);

    auto checked = updater.check();
    if (auto* error = std::get_if<std::string>(&checked)) {
        parts.log("updates: check failed: " + *error);
        return;
    }
    const auto& offer = std::get<std::optional<UpdateOffer>>(checked);
    if (!offer) {
        parts.log("updates: this version is the latest");
        return;
    }
    const std::string offered = offer->release.version.text();
    parts.log("updates: " + offered + " offered");
    if (parts.dialogs.ask(update_offer_dialog(offered, offer->running.text())) != kInstallAnswer) {
        parts.log("updates: postponed by the user");
        return;
    }

    std::string error;
    std::optional<PrivateFolder> folder = PrivateFolder::create(parts.download_parent, error);
    // Starts out holding the folder's error, so a folder that could not be made takes the same
    // refusal path as a failed download.
    std::variant<std::filesystem::path, std::string> downloaded = error;
    if (folder) downloaded = updater.download(*offer, folder->path());
    if (auto* refused = std::get_if<std::string>(&downloaded)) {
        parts.log("updates: download or signature refused: " + *refused);
        parts.dialogs.ask(update_failure_dialog(*refused));
        return;
    }
    parts.log("updates: " + offered + " downloaded and verified, installing");
    // The callback empties `folder`, which deletes the download at once. It refers to a local
    // variable, so the installer may call it only during install.
    if (Status installed = parts.installer.install(std::get<std::filesystem::path>(downloaded),
                                                   [&folder] { folder.reset(); });
        !installed.ok()) {
        parts.log("updates: install failed: " + installed.error());
    }
}

}  // namespace tavro

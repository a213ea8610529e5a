/*
 * Waits, turns the fixed settings into an updater configuration and runs one check with an
 * HTTPS-only client.
 */
#include "core/update_flow.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/https_client.h"
#include "core/update_check.h"

namespace tavro {

void run_update_flow(const UpdaterSettings& settings, const UpdateFlowParts& parts) {
    parts.sleep(update_delay);
    UpdaterConfig config;
    config.endpoints.assign(settings.endpoints.begin(), settings.endpoints.end());
    config.public_key = settings.public_key;
    config.require_signed_version = true;
    config.running_version = settings.running_version;

    // The error_code form keeps a missing temporary folder from throwing on this thread; /tmp is
    // used instead.
    std::error_code error;
    std::filesystem::path downloads = std::filesystem::temp_directory_path(error);
    if (error) downloads = "/tmp";
    // The client is passed on by reference, so it must outlive the call below.
    const HttpsClient http(Transport::https_only);
    check_for_update(config, {parts.log, parts.dialogs, parts.installer, http, downloads});
}

}  // namespace tavro

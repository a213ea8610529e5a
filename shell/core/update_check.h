#pragma once

#include <filesystem>

#include "core/https_client.h"
#include "core/log_sink.h"
#include "core/message_dialogs.h"
#include "core/release_installer.h"
#include "core/updater.h"

namespace tavro {

struct UpdateCheckParts {
    LogSink log;
    MessageDialogs& dialogs;
    ReleaseInstaller& installer;
    const HttpsClient& http;
    std::filesystem::path download_parent;  // where the private download folder is made
};

// One run's check: set up the updater, look for a newer release, offer it, download and verify
// it, and hand it to the installer. Every step is logged; only a refused download is shown.
void check_for_update(const UpdaterConfig& config, const UpdateCheckParts& parts);

}  // namespace tavro

#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string_view>

#include "core/log_sink.h"
#include "core/message_dialogs.h"
#include "core/release_installer.h"

namespace tavro {

// The updater's settings, fixed when the client is built. Releases must be signed for the
// version they offer.
struct UpdaterSettings {
    std::span<const std::string_view> endpoints;
    std::string_view public_key;
    std::string_view running_version;
};

inline constexpr std::chrono::seconds update_delay{20};

using Sleep = std::function<void(std::chrono::seconds)>;

struct UpdateFlowParts {
    LogSink log;
    Sleep sleep;
    MessageDialogs& dialogs;
    ReleaseInstaller& installer;
};

// The body of the `updates` thread: after the window and the interface have had their time, one
// check per run, over HTTPS only.
void run_update_flow(const UpdaterSettings& settings, const UpdateFlowParts& parts);

}  // namespace tavro

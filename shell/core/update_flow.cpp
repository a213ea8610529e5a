#include "core/update_flow.h"

#include <string>

namespace tavro {

void run_update_flow(const UpdaterSettings& settings, const LogSink& log, const Sleep& sleep) {
    sleep(update_delay);
    if (settings.endpoints.empty()) {
        log("updates: not checked (no update endpoint is configured)");
        return;
    }
    if (settings.public_key.empty()) {
        log("updates: not checked (no update public key is configured)");
        return;
    }
    // The check, the offer, the download and the install come with the updater facility.
    log("updates: not checked (this build has no updater)");
}

}  // namespace tavro

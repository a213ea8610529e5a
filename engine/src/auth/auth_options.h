#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tavro::auth {

struct AuthOptions {
    std::filesystem::path dataDir;
    std::string publishableKey;               // the local project's, public by nature
    std::string ownOrigin;                    // e.g. https://localhost:8443
    std::vector<std::string> previewOrigins;  // the engine's own origins (both loopback names)
    std::int64_t accessTokenSeconds = 3600;
    std::int64_t reauthenticateAfterSeconds =
        24 * 3600;                                // a password change needs a sign-in this recent
    std::int64_t deletionProofSeconds = 10 * 60;  // a deletion needs a sign-in this recent
    std::int64_t deletionDelayMs = 30LL * 86400000;
    std::int64_t emailIntervalSeconds = 60;  // between two codes to one address
    std::set<std::string> disabledProviders;
};

}  // namespace tavro::auth

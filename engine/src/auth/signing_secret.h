#pragma once

#include <filesystem>
#include <string>

namespace tavro::auth {

// The install's token-signing secret: made at first start from the system's random source and kept
// in <data>/auth/signing-secret (folder 0700, file 0600). Never logged, never in the repository.
std::string loadOrCreateSigningSecret(const std::filesystem::path& dataDir);

}  // namespace tavro::auth

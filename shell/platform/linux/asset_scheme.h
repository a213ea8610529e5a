#pragma once

#include <webkit2/webkit2.h>

namespace tavro::linux_shell {

inline constexpr const char* asset_scheme = "tavro";
// The page's address: WebKitGTK reaches a custom scheme as scheme://host.
inline constexpr const char* interface_address = "tavro://localhost/";

// Serves the embedded interface under tavro://, a secure, CORS-enabled scheme of `context`.
void register_asset_scheme(WebKitWebContext* context);

}  // namespace tavro::linux_shell

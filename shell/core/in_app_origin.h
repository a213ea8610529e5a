#pragma once

#include <string_view>

#include "core/address.h"

namespace tavro {

// The interface is served at http://tavro.localhost under WebView2 and at tavro://localhost under
// WebKitGTK; both are the application's own origin, and the shell reloads at the one it serves.
#ifdef _WIN32
inline constexpr std::string_view kShellOrigin = "http://tavro.localhost";
#else
inline constexpr std::string_view kShellOrigin = "tavro://localhost";
#endif

// True for an address of either in-application origin with no explicit non-default port.
bool is_in_app_address(const Address& address);

}  // namespace tavro

/*
 * Decides whether a sign-in may return to an address, by comparing text without parsing it: length
 * and characters first, then the desktop callback in full, then each preview origin as a prefix.
 */
#include "auth/redirect_allow_list.h"

namespace tavro::auth {

RedirectAllowList::RedirectAllowList(std::vector<std::string> previewOrigins)
    : origins_(std::move(previewOrigins)) {}

bool RedirectAllowList::allows(std::string_view address) const {
    if (address.empty() || address.size() > 2000) return false;
    for (unsigned char c : address)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return false;
    if (address.find('#') != std::string_view::npos) return false;
    if (address == desktopCallback) return true;
    for (const std::string& origin : origins_) {
        if (!address.starts_with(origin)) continue;
        if (address.size() == origin.size()) return true;
        // The origin must end where the host and port end: without this, an origin ending in
        // "example" would also admit "example.other" or "example:81".
        const char next = address[origin.size()];
        if (next == '/' || next == '?') return true;
    }
    return false;
}

std::string RedirectAllowList::defaultAddress() const {
    return origins_.empty() ? std::string(desktopCallback) : origins_.front() + "/";
}

}  // namespace tavro::auth

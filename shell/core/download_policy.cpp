/*
 * Filters what the window may save or show by parsing the address and testing its origin with
 * is_in_app_address. An address that does not parse is refused.
 */
#include "core/download_policy.h"

#include "core/address.h"
#include "core/in_app_origin.h"

namespace tavro {

bool is_allowed_download(std::string_view address) {
    const std::string scheme = scheme_of(address);
    // A data: address holds its content itself, so there is no origin to check.
    if (scheme == "data") return true;
    if (scheme != "blob") return false;
    // A blob: address carries the origin that made it: blob:tavro://localhost/<uuid>.
    const auto origin = parse_address(address.substr(scheme.size() + 1));
    return origin && is_in_app_address(*origin);
}

bool is_allowed_page(std::string_view address) {
    if (address == "about:blank") return true;
    const auto parsed = parse_address(address);
    return parsed && is_in_app_address(*parsed);
}

}  // namespace tavro

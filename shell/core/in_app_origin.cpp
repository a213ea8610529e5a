/*
 * Matches scheme and host as fixed pairs, so neither origin's host passes under the other's
 * scheme.
 */
#include "core/in_app_origin.h"

namespace tavro {

bool is_in_app_address(const Address& address) {
    if (!address.has_authority || address.port) return false;
    return (address.scheme == "http" && address.host == "tavro.localhost") ||
           (address.scheme == "tavro" && address.host == "localhost");
}

}  // namespace tavro

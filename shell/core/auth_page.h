#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/address.h"

namespace tavro {

// The origins of the auth service's project, from the build profile: either one exact origin
// ("https://localhost:8443") or every subdomain of a provider's domain ("https://*.supabase.co").
struct OriginPattern {
    std::string scheme;
    std::string domain;  // without the "*." of a wildcard
    bool any_subdomain = false;
    std::optional<unsigned> port;
};

std::optional<OriginPattern> parse_origin_pattern(std::string_view pattern);

// An https address of the project whose path is exactly the authorise path.
bool is_authorisation_page(const Address& address, const OriginPattern& project);

}  // namespace tavro

/*
 * Decides whether an address is the auth project's authorise page. parse_origin_pattern turns the
 * configured text into an OriginPattern through parse_address, so both sides of the later
 * comparison are normalised alike.
 */
#include "core/auth_page.h"

namespace tavro {

std::optional<OriginPattern> parse_origin_pattern(std::string_view pattern) {
    OriginPattern out;
    std::string text(pattern);
    auto scheme_end = text.find("://");
    if (scheme_end == std::string::npos) return std::nullopt;
    auto rest = text.substr(scheme_end + 3);
    if (rest.starts_with("*.")) {
        out.any_subdomain = true;
        rest = rest.substr(2);
    }
    auto address = parse_address(text.substr(0, scheme_end + 3) + rest);
    // Only a bare https origin is accepted; a single "/" as path is tolerated.
    if (!address || address->scheme != "https" || address->host.empty() ||
        !(address->path.empty() || address->path == "/") || address->query || address->fragment) {
        return std::nullopt;
    }
    out.scheme = address->scheme;
    out.domain = address->host;
    out.port = address->port;
    return out;
}

bool is_authorisation_page(const Address& address, const OriginPattern& project) {
    if (address.scheme != "https" || address.scheme != project.scheme ||
        address.port != project.port || address.path != "/auth/v1/authorize") {
        return false;
    }
    if (!project.any_subdomain) return address.host == project.domain;
    // The leading dot forces a label boundary: "x.supabase.co" matches, while "supabase.co" and
    // "xsupabase.co" do not.
    const std::string suffix = "." + project.domain;
    return address.host.size() > suffix.size() && address.host.ends_with(suffix);
}

}  // namespace tavro

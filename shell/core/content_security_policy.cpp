/*
 * Composes the page's Content-Security-Policy, in which only the connect-src list varies, by the
 * origins of the build profile.
 */
#include "core/content_security_policy.h"

#include "core/build_settings.h"

namespace tavro {

std::string content_security_policy(const ConnectOrigins& origins) {
    std::string connect = "'self' ipc: http://ipc.localhost";
    // Skipping an empty origin avoids a stray blank in the list.
    for (std::string_view origin : {origins.auth_project_origin_pattern, origins.api_origin}) {
        if (origin.empty()) continue;
        connect += ' ';
        connect += origin;
    }
    return "default-src 'self'; "
           "script-src 'self'; "
           "style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob:; "
           "font-src 'self' data:; "
           "connect-src " +
           connect +
           "; "
           "frame-src 'self' blob:; "
           "object-src blob:; "
           "base-uri 'self'; "
           "form-action 'self'";
}

const std::string& built_content_security_policy() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::string value = content_security_policy(
        {build_settings::auth_project_origin_pattern, build_settings::api_origin});
    return value;
}

}  // namespace tavro

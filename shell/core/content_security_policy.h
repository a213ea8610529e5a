#pragma once

#include <string>
#include <string_view>

namespace tavro {

// The origins the page may connect to besides its own, as the build profile gives them; an empty
// one is left out.
struct ConnectOrigins {
    std::string_view auth_project_origin_pattern;
    std::string_view api_origin;
};

// The Content-Security-Policy value sent with every HTML answer.
std::string content_security_policy(const ConnectOrigins& origins);

// The value for the profile this shell was built with.
const std::string& built_content_security_policy();

}  // namespace tavro

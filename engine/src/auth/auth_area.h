#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::auth {

// The auth service stand-in at the engine's origin: /auth/v1/, /rest/v1/rpc/, /functions/v1/,
// /storage/v1/, its tools (`user create`, `mailbox code`) and the service-mode token verifier.
void install(app::Areas& areas);

}  // namespace tavro::auth

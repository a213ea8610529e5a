#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::auth {

class AuthService;

// `user create --email E [--password P]` and `mailbox code --email E`, for tests and development.
void installTools(app::Areas& areas, AuthService& service);

}  // namespace tavro::auth

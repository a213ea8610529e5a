#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::account {

// The computer claim: POST /api/account/claim and /api/account/release, and the owner lookup that
// attributes the preview's requests.
void install(app::Areas& areas);

}  // namespace tavro::account

#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::profiles {

// The old profiles under /api/profiles, their backtest worker, `seed profiles` and the hook that
// erases them with their user.
void install(app::Areas& areas);

}  // namespace tavro::profiles

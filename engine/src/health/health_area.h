#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::health {

// GET /api/health (open: the interface polls it before any sign-in).
void install(app::Areas& areas);

}  // namespace tavro::health

#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::rules {

// The strategy library's routes under /api/rules, its seed tool and its trash purge.
void install(app::Areas& areas);

}  // namespace tavro::rules

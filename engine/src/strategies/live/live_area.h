#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::live {

// Live runs under /api/live/strategies, and the loop that decides them.
void install(app::Areas& areas);

}  // namespace tavro::live

#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::traders {
class TraderService;
}

namespace tavro::traders::longrun {

// Routes under /api/traders/longrun and /api/traders/everyone, and the screen's worker.
void install(app::Areas& areas, TraderService& traders);

}  // namespace tavro::traders::longrun

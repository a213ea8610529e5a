#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::traders {

// Routes under /api/traders/, the capture, analysis and follow workers, the erased-user hook.
void install(app::Areas& areas);

}  // namespace tavro::traders

#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::journal {

// The journal's routes under /api/journal, its seed tool and its erased-user hook.
void install(app::Areas& areas);
// Templates, categories and undo from the history (journal_shape_area.cpp).
void installShapeRoutes(app::Areas& areas);

}  // namespace tavro::journal

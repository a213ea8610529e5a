#pragma once
#include "routines/routine_service.h"

namespace tavro::app {
struct Areas;
}

namespace tavro::routines {

// The routines service under /api/routines and its scheduler's worker.
void install(app::Areas& areas);
// The same with chosen limits and times, for tests; returns the service.
RoutineService& install(app::Areas& areas, ServiceOptions options, bool withWorker);

}  // namespace tavro::routines

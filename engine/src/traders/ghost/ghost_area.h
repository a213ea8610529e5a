#pragma once
// Ghost backtests under /api/copy/ghost/: launch, list, read, delete, the chart of a market, and
// the one worker carrying the queued runs out.
#include "app/areas.h"
#include "traders/trader_universe.h"

namespace tavro::traders::ghost {

void install(app::Areas& areas, const TraderUniverse& universe);

}  // namespace tavro::traders::ghost

#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::rules::runs {

// Backtest runs under /api/rules/strategies/{id}/runs, and the workers that carry them out.
void install(app::Areas& areas);

}  // namespace tavro::rules::runs

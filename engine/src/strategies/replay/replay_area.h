#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::rules::replay {

// A finished backtest's replay journal and the explanation of one of its trades, under
// /api/rules/strategies/{id}/runs/{run}/replay.
void install(app::Areas& areas);

}  // namespace tavro::rules::replay

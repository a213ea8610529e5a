#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::market {

// GET /api/markets, /api/candles and /api/funding over the simulated market.
void install(app::Areas& areas);

}  // namespace tavro::market

#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::daily {

// The daily analysis under /api/daily/ and its test tools (see README.md).
void install(app::Areas& areas);

}  // namespace tavro::daily

#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::ai {

// The call log's share of an account's erasure.
void install(app::Areas& areas);

}  // namespace tavro::ai

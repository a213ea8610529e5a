#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::execution {

// The execution calls under /api/execution and the demo platforms' under /api/copy/live. Sets
// `areas.execution`, the service through which live copy and live strategies send their orders.
void install(app::Areas& areas);

}  // namespace tavro::execution

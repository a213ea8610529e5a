#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::archive {

// `/api/archive` (the stand-in archive of past executions) and `/api/past-fills` (the quotas of
// past fills read trader by trader), with the fetch timer.
void install(app::Areas& areas);

}  // namespace tavro::archive

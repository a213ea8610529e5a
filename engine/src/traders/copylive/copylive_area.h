#pragma once

namespace tavro::app {
struct Areas;
}
namespace tavro::traders {
class TraderUniverse;
}

namespace tavro::traders::copylive {

// Live copies under /api/copy/live (after the execution area, which sends their orders).
void install(app::Areas& a, const TraderUniverse& universe);

}  // namespace tavro::traders::copylive

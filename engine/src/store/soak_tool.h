#pragma once

namespace tavro::app {
struct Areas;
}

namespace tavro::store {

// `tavro-engine seed soak --count N`: writes N rows, one transaction each, printing each row's id
// once committed. Used to check that killing the engine mid-write loses nothing committed.
void installSoakTool(app::Areas& areas);

}  // namespace tavro::store

#pragma once
// The journal's file import calls (`/api/journal/files…`) and the undo of an import.
namespace tavro::app {
struct Areas;
}

namespace tavro::journal::import {
void install(app::Areas& areas);
}  // namespace tavro::journal::import

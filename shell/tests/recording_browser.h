#pragma once

#include <filesystem>

namespace tavro::testing {

// The user's default browser and mail program, as GIO finds them under `home` (its data/ and
// config/ folders being XDG_DATA_HOME and XDG_CONFIG_HOME): a handler that writes down each
// address it is given, one a line, in `opened`.
void install_recording_browser(const std::filesystem::path& home,
                               const std::filesystem::path& opened);

}  // namespace tavro::testing

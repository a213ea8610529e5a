#pragma once
#include <filesystem>

namespace tavro::app {
struct Areas;
}

namespace tavro::learning {

// The course under /api/course, read from the engine's course folder at start, and its tools.
void install(app::Areas& areas);
// The same over another course folder (tests).
void install(app::Areas& areas, const std::filesystem::path& courseFolder);

// The course folder kept with the engine's sources.
std::filesystem::path defaultCourseFolder();

}  // namespace tavro::learning

#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/tools.h"
#include "store/store.h"

namespace tavro::daily {

// The simulated sources are read at every minute boundary. A fault switch (set from the command
// line, never over HTTP) makes a source's readings fail from an instant on, so tests can watch
// the interface keep its previous data, or see a source that was never read.
struct Freshness {
    std::optional<std::int64_t> fetchedMs;  // the last good reading; none: never read
    std::optional<std::string> error;       // the last reading failed
};

// The reading of `source` at `nowMs`: the minute boundary when it answers, else the last good
// minute before its fault began (or none).
Freshness readingOf(store::Store& store, std::string_view source, std::int64_t nowMs);

// Command-line tools: `daily fault --source S --error TEXT [--never-read yes]` and
// `daily heal --source S`.
void addFaultTools(app::ToolRegistry& tools);

}  // namespace tavro::daily

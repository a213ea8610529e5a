#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string_view>

#include "core/log_sink.h"

namespace tavro {

// The updater's settings, fixed when the client is built.
struct UpdaterSettings {
    std::span<const std::string_view> endpoints;
    std::string_view public_key;
};

inline constexpr std::chrono::seconds update_delay{20};

using Sleep = std::function<void(std::chrono::seconds)>;

// The body of the `updates` thread: after the window and the interface have had their time, one
// check per run.
void run_update_flow(const UpdaterSettings& settings, const LogSink& log, const Sleep& sleep);

}  // namespace tavro

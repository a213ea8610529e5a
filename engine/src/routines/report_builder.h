#pragma once
// Builds a report's blocks at one instant: the code computes every figure from the simulated
// market, then the simulated model writes the summary from those figures only.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "routines/report_feeds.h"
#include "routines/routine_settings.h"

namespace tavro::routines {

struct BuiltReport {
    nlohmann::json blocks = nlohmann::json::array();
    std::optional<std::string> lead;  // the summary's first line
    bool summarised = false;          // whether the model was called
    std::int64_t inputTokens = 0, outputTokens = 0;
};

// `reading` says how the simulated news and agenda sources answered at `atMs`.
BuiltReport buildReport(const Settings& settings, std::int64_t atMs, const SourceReading& reading);

// The model's name as the report shows it.
std::string summaryModelName();

}  // namespace tavro::routines

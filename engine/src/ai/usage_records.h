#pragma once
#include <nlohmann/json.hpp>

#include "ai/usage_report.h"

namespace tavro::ai {

// The spend answer of `GET /api/ai/usage`; costs in dollars.
nlohmann::json usageJson(const UsageReport& report);

}  // namespace tavro::ai

/*
 * Reduces a run's result to the fingerprint of five of its keys, so its timings, notes and sources
 * do not change it.
 */
#include "strategies/runs/run_digest.h"

#include <nlohmann/json.hpp>

#include "rules/canonical.h"

namespace tavro::rules::runs {

std::string resultDigest(const nlohmann::json& result) {
    nlohmann::json figures = nlohmann::json::object();
    // A missing key counts as null.
    for (const char* key : {"overall", "construction", "verification", "tradeCount", "trades"})
        figures[key] = result.value(key, nlohmann::json(nullptr));
    return rules::fingerprint(figures);
}

}  // namespace tavro::rules::runs

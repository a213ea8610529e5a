#pragma once
// What a replay reads of a run: the run itself (scoped to its user), the rules of its version and
// what the run was computed with.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/store.h"
#include "strategies/runs/run_store.h"

namespace tavro::rules::replay {

struct ReplaySource {
    runs::RunRecord run;
    nlohmann::json rules;
    std::string strategyType;  // the version's, empty when unknown
    std::optional<std::string> engineVersion,
        digest;  // none for runs finished before they were kept
};

std::optional<ReplaySource> readReplaySource(store::Store& store, const std::string& userId,
                                             const std::string& strategyId,
                                             const std::string& runId);

}  // namespace tavro::rules::replay

/*
 * Adds a strategy's runs, and the lengths it can be tested over, to its detail. Without a shown
 * version the rules are null, so `offeredYears` gives every length.
 */
#include "strategies/runs/run_listing.h"

#include "strategies/runs/run_period.h"
#include "strategies/runs/run_records.h"
#include "strategies/runs/run_store.h"

namespace tavro::rules::runs {

using nlohmann::json;

void addRuns(store::Store& store, std::int64_t nowMs, const DetailRecord& detail, json& out) {
    json list = json::array();
    for (const auto& run : listRuns(store, detail.strategy.id)) list.push_back(runSummaryJson(run));
    out["runs"] = list;
    const auto offered = offeredYears(detail.shown ? detail.shown->rules : json(nullptr), nowMs);
    out["periods"] = offered;
    out["defaultYears"] = defaultYears(offered);
}

}  // namespace tavro::rules::runs

/*
 * Turns the store's records into the JSON objects the interface reads. Each function depends on
 * its record alone and does no database work. Missing optional values are written as null instead
 * of being left out, and a strategy without a version gets fixed values, so the set of keys stays
 * the same in both cases.
 */
#include "strategies/library/strategy_records.h"

#include "rules/intervals.h"

namespace tavro::rules {
namespace {

using nlohmann::json;

// Both branches are wrapped in json because the conditional operator needs one common type.
json orNull(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }
json orNull(const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); }

}  // namespace

// Without a version, the summary gives version 0 and status "empty". Neither can clash with a
// stored version: the table accepts only numbers from 1 and the statuses 'draft' and 'locked'.
json summaryJson(const SummaryRecord& s) {
    const auto& latest = s.latest;
    return {
        {"strategyId", s.strategy.id},
        {"name", s.strategy.name},
        {"market", s.market},
        {"timeframe", s.timeframe},
        {"latestVersion", latest ? latest->version : 0},
        {"status", latest ? latest->status : "empty"},
        {"updatedAt", s.strategy.updatedAt},
        {"versionCount", s.versionCount},
        {"strategyType", latest ? orNull(latest->strategyType) : json(nullptr)},
        {"runCount", s.runCount},
        {"lastRunAt", orNull(s.lastRunAt)},
    };
}

json detailJson(const DetailRecord& d) {
    // Keeps the order of the record, which readStrategy fills with the highest version first.
    json versions = json::array();
    for (const auto& v : d.versions)
        versions.push_back({{"version", v.version},
                            {"status", v.status},
                            {"updatedAt", v.updatedAt},
                            {"lockedAt", orNull(v.lockedAt)},
                            {"changeNote", v.changeNote},
                            {"fingerprint", v.fingerprint}});
    json out = {
        {"strategyId", d.strategy.id},
        {"versions", versions},
        {"runs", json::array()},
        {"periods", kBacktestYears},
        {"defaultYears", kDefaultBacktestYears},
    };
    if (d.shown) {
        const auto& v = *d.shown;
        out["version"] = v.version;
        out["status"] = v.status;
        out["fingerprint"] = v.fingerprint;
        out["strategy"] = v.rules;
        out["lines"] = v.lines;
        out["strategyType"] = orNull(v.strategyType);
        // Worked out from the rules at each read; the versions table has no column for it.
        out["intervals"] = readIntervals(v.rules);
    } else {
        // A strategy with no version yet: version 0 and an empty `versions` say so, in a shape the
        // detail reader accepts; the rules object carries only the strategy's name.
        out["version"] = 0;
        // The same strategy is "empty" in summaryJson but "draft" here, so a reader must recognise
        // it by version 0, not by this status.
        out["status"] = "draft";
        out["fingerprint"] = "";
        out["strategy"] = {{"name", d.strategy.name}, {"market", ""}, {"timeframe", ""}};
        out["lines"] = json::array();
        out["strategyType"] = nullptr;
        out["intervals"] = json::array();
    }
    return out;
}

json trashedJson(const TrashRecord& t) {
    return {{"strategyId", t.id},
            {"name", t.name},
            {"deletedAt", t.deletedAt},
            {"purgeAt", t.purgeAt},
            {"versionCount", t.versionCount}};
}

}  // namespace tavro::rules

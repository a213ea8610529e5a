/*
 * Turns a usage report into JSON. The total and each month, use and model row get the same three
 * figures from one helper, and the rows then add the fields that name them, in the report's order.
 */
#include "ai/usage_records.h"

namespace tavro::ai {
namespace {

using nlohmann::json;

json figuresJson(const UsageFigures& f) {
    // Dollars appear only here, after the integer sums: 1,250,000 micro-dollars becomes 1.25.
    return {{"costUsd", static_cast<double>(f.costMicroUsd) / 1'000'000.0},
            {"calls", f.calls},
            {"failures", f.failures}};
}

}  // namespace

json usageJson(const UsageReport& r) {
    // Starting from an array makes an empty list come out as [] and not null.
    json months = json::array();
    for (const auto& m : r.months) {
        json entry = figuresJson(m.figures);
        entry["month"] = m.month;
        months.push_back(std::move(entry));
    }
    json uses = json::array();
    for (const auto& u : r.uses) {
        json entry = figuresJson(u.figures);
        entry["service"] = u.service;
        entry["task"] = u.task;
        uses.push_back(std::move(entry));
    }
    json models = json::array();
    for (const auto& m : r.models) {
        json entry = figuresJson(m.figures);
        entry["model"] = m.model;
        models.push_back(std::move(entry));
    }
    // sinceMs is null when the user has no readable call.
    return {
        {"asOfMs", r.asOfMs},
        {"month", r.month},
        {"sinceMs", r.sinceMs ? json(*r.sinceMs) : json(nullptr)},
        {"total", figuresJson(r.total)},
        {"months", std::move(months)},
        {"uses", std::move(uses)},
        {"models", std::move(models)},
        {"unreadable", r.unreadable},
    };
}

}  // namespace tavro::ai

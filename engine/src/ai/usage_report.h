#pragma once
// What the AI has cost one user, read from the call log: per UTC month, and for the current month
// per use (service and task) and per model.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/store.h"

namespace tavro::ai {

struct UsageFigures {
    std::int64_t costMicroUsd = 0;
    std::int64_t calls = 0;
    std::int64_t failures = 0;
};

struct MonthUsage {
    std::string month;  // "2026-01", in UTC
    UsageFigures figures;
};

struct UseUsage {
    std::string service;
    std::string task;
    UsageFigures figures;
};

struct ModelUsage {
    std::string model;
    UsageFigures figures;
};

struct UsageReport {
    std::int64_t asOfMs = 0;
    std::string month;
    std::optional<std::int64_t> sinceMs;
    UsageFigures total;
    std::vector<MonthUsage> months;  // oldest first
    std::vector<UseUsage> uses;      // the current month, dearest first
    std::vector<ModelUsage> models;  // the current month, dearest first
    // Lines that cannot be placed in a month (a time before 1970): left out of every sum.
    std::int64_t unreadable = 0;
};

// The UTC year-month of an instant.
std::string utcMonth(std::int64_t ms);

UsageReport readUsage(store::Store& store, const std::string& userId, std::int64_t nowMs);

}  // namespace tavro::ai

/*
 * Answers questions about candle intervals from one table of names and lengths. Listing and length
 * lookup read it directly; reading a rule set walks its JSON, gathers the timeframe strings into
 * one vector, then filters, sorts and dedupes them with that same length lookup.
 */
#include "rules/intervals.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

namespace tavro::rules {
namespace {

constexpr std::int64_t kMinute = 60'000;
constexpr std::pair<std::string_view, std::int64_t> kIntervals[] = {
    {"1m", kMinute},
    {"3m", 3 * kMinute},
    {"5m", 5 * kMinute},
    {"15m", 15 * kMinute},
    {"30m", 30 * kMinute},
    {"1h", 60 * kMinute},
    {"2h", 120 * kMinute},
    {"4h", 240 * kMinute},
    {"8h", 480 * kMinute},
    {"12h", 720 * kMinute},
    {"1d", 1440 * kMinute},
    {"3d", 3 * 1440 * kMinute},
    {"1w", 7 * 1440 * kMinute},
};

// Walks depth first: a string under `timeframe` is taken, anything else is descended into, and
// scalars match neither branch, which ends the recursion.
void collect(const nlohmann::json& node, std::vector<std::string>& out) {
    if (node.is_object()) {
        for (const auto& [key, value] : node.items()) {
            if (key == "timeframe" && value.is_string())
                out.push_back(value.get<std::string>());
            else
                collect(value, out);
        }
    } else if (node.is_array()) {
        for (const auto& item : node) collect(item, out);
    }
}

}  // namespace

const std::vector<std::string_view>& knownIntervals() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const auto& [name, ms] : kIntervals) v.push_back(name);
        return v;
    }();
    return names;
}

std::optional<std::int64_t> intervalMs(std::string_view interval) {
    for (const auto& [name, ms] : kIntervals)
        if (name == interval) return ms;
    return std::nullopt;
}

std::vector<std::string> readIntervals(const nlohmann::json& rules) {
    std::vector<std::string> found;
    collect(rules, found);
    // Unknown names have to go before the sort, whose comparator dereferences intervalMs without a
    // check.
    std::erase_if(found, [](const std::string& i) { return !intervalMs(i); });
    std::sort(found.begin(), found.end(), [](const std::string& a, const std::string& b) {
        return *intervalMs(a) < *intervalMs(b);
    });
    // unique drops neighbours only, and the sort has put equal names together since no two lengths
    // match: 1h, 15m, 1h becomes 15m, 1h, 1h, then 15m, 1h.
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

}  // namespace tavro::rules

#pragma once
// The simulated copy-trading lists of OKX, Binance and Bitget: every trader, its published figures
// and its daily PnL over the days the platform publishes, a pure function of the seed, the trader's
// index and the day it is read, so a list read twice the same day gives the same traders.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "traders/longrun/longrun_measures.h"

namespace tavro::traders::longrun {

struct PlatformSpec {
    std::string_view source;
    int traders = 0;      // in its full list
    int daysRead = 365;   // days of daily PnL it publishes
    int pageSize = 100;   // traders per page of its list
    bool publishesCapital = true;
    std::vector<std::string_view> columns;  // keys of its published figures
};

// Null for a source that is not one of the three platforms.
const PlatformSpec* platformSpec(std::string_view source);

struct PlatformTrader {
    std::string id;  // the platform's own code, case kept
    std::optional<std::string> name;
    double copiedBy = 0;  // money copying it
    bool gained = false;  // positive PnL over the list's period
    std::vector<std::optional<double>> figures;  // one per column
    bool unreadable = false;
};

// The list as read on the day of `dayMs` (any instant of that UTC day).
std::vector<PlatformTrader> platformList(const PlatformSpec& p, std::int64_t dayMs);
// One trader's published days ending on the day of `dayMs`; empty when it cannot be read.
DailyHistory platformHistory(const PlatformSpec& p, std::string_view id, std::int64_t dayMs);

}  // namespace tavro::traders::longrun

#pragma once
// What an alert measures at one minute, and whether it fires. Pure: the caller keeps the pause
// and the memory between minutes.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

#include "routines/routine_settings.h"

namespace tavro::routines {

struct AlertMeasure {
    nlohmann::json markets = nlohmann::json::array();  // WatchState's markets for this alert
    std::optional<nlohmann::json> fired;               // the FiredBy record when it fires
    nlohmann::json memory;                             // the level sides to compare next time
};

// `paused`: within the alert's cooldown. A paused alert measures but never fires, and keeps the
// level sides it saw before the pause, so a market still beyond at the end of the pause fires then.
// A move or funding alert fires when a market is beyond its threshold; a level alert when the
// price has crossed a level since it last looked. The market furthest beyond is the one named.
AlertMeasure measureAlert(const Settings& s, std::int64_t atMs, const nlohmann::json& memory,
                          bool paused);

}  // namespace tavro::routines

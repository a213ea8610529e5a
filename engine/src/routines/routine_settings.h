#pragma once
// A routine's settings as the service keeps them, read from a request with every problem
// collected (422 with `issues`), and written back in the one shape the interface decodes.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tavro::routines {

struct Trigger {
    std::string kind;  // schedule session move level funding
    std::string timeZone;
    std::string time;       // schedule: "HH:MM"
    std::vector<int> days;  // schedule, session: 0 = Monday ... 6 = Sunday, sorted, distinct
    std::string session;    // asia london new_york
    int minutesBefore = 0;
    double thresholdPct = 0;  // move: %; funding: % per hour
    int windowMinutes = 60;
    int cooldownMinutes = 60;
    std::string level;                 // day week week_open price
    std::optional<std::string> price;  // decimal text, only for `price`

    bool isAlert() const { return kind == "move" || kind == "level" || kind == "funding"; }
};

struct Settings {
    std::string name;
    std::string templateId;
    Trigger trigger;
    std::vector<std::string> assets;
    std::vector<std::string> blocks;    // in the blocks' order
    std::vector<std::string> channels;  // in the channels' order
    bool notify = true;
    std::string length = "short";
};

inline constexpr int kMaxNameLength = 80;
inline constexpr int kMaxAssets = 10;

// The settings of a body, validated like the editor plus what only the service knows (zones,
// markets, what is available); throws http::HttpError 422 with every issue.
Settings readSettings(const nlohmann::json& body);
// Only the trigger (for the next runs); issues under `trigger.*`.
Trigger readTrigger(const nlohmann::json& body);

nlohmann::json settingsJson(const Settings& s);
nlohmann::json triggerJson(const Trigger& t);
// Stored settings are the service's own writing; read back without checks.
Settings storedSettings(const nlohmann::json& j);

// Whether the tz list knows the zone. A name is never turned into a path.
bool knownZone(const std::string& zone);

}  // namespace tavro::routines

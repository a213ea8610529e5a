#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "daily/paris_time.h"

namespace tavro::daily {

// The simulated economic calendar: the same events for a given Paris day on every run. Expected
// and previous values are written in the calendar's own notation ("3.2%", "250K", "<0.5%"); the
// published value appears once the event's time has passed, for the large US indicators only
// (as the statistics agency publishes them).
struct AgendaEvent {
    std::int64_t timeMs = 0;
    std::string country;     // "US", "EUR", ...
    std::string title;       // the calendar's title
    std::string name;        // the French name shown
    std::string importance;  // low medium high
    std::optional<std::string> forecast, previous, actual, actualSource, actualUrl;
};

class AgendaCalendar {
  public:
    static constexpr const char* source = "Forex Factory (simulation locale)";
    static constexpr const char* sourceUrl = "https://www.forexfactory.com/calendar";

    // Every event of the Paris day, by time, as known at `nowMs` (published values included once
    // due and `withActuals`).
    static std::vector<AgendaEvent> day(const ParisDate& date, std::int64_t nowMs,
                                        bool withActuals);
    // The important events of the days after `date` up to the end of its week (Sunday).
    static std::vector<AgendaEvent> upcoming(const ParisDate& date, std::int64_t nowMs);
};

}  // namespace tavro::daily

#pragma once
// When schedule and session routines run: local times of the routine's zone (or of the session's
// exchange), with each zone's own daylight-saving dates.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "routines/routine_catalog.h"
#include "routines/routine_settings.h"

namespace tavro::routines {

using Millis = std::int64_t;

// The instant of a local wall time in a zone. A time that the clock skips (spring forward) is
// moved on by the gap; one that it shows twice (fall back) is its first occurrence.
Millis localToUtc(const std::string& zone, int year, unsigned month, unsigned day, int minuteOfDay);

// Every opening of the session in [fromMs, toMs), ascending, on the exchange's weekdays.
std::vector<Millis> sessionOpenings(const SessionPlace& s, Millis fromMs, Millis toMs);

// Runs of a schedule or session trigger in (fromMs, toMs], ascending; none for alerts.
std::vector<Millis> runsBetween(const Trigger& t, Millis fromMs, Millis toMs);
// The next `count` runs after `afterMs` (within a year).
std::vector<Millis> nextRuns(const Trigger& t, Millis afterMs, int count);

// The local day of a zone holding `atMs`: [its midnight, the next midnight).
std::pair<Millis, Millis> localDay(const std::string& zone, Millis atMs);

// The service's sentence for when a routine runs ("jours ouvrés à 08:00, heure de Paris.").
std::string triggerDescription(const Trigger& t);

}  // namespace tavro::routines

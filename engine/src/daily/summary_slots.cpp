/*
 * Finds the summary slot an instant falls in by comparing its Paris hour with the fixed starting
 * hours, then computes the slot's bounds.
 */
#include "daily/summary_slots.h"

#include <cstdio>

#include "daily/paris_time.h"

namespace tavro::daily {

namespace {

constexpr int kHours[] = {7, 13, 19};

SummarySlot make(const ParisDate& d, int index) {
    SummarySlot s;
    char buf[24];
    std::snprintf(buf, sizeof buf, "%sT%02d", dayText(d).c_str(), kHours[index]);
    s.slot = buf;
    s.startMs = parisInstant(d.year, d.month, d.day, kHours[index], 0);
    // The evening slot runs to 07:00 the next day. Both bounds are wall-clock times, so that night
    // lasts 11 hours instead of 12 when summer time begins.
    const auto next = index == 2 ? addDays(d, 1) : d;
    s.nextMs = parisInstant(next.year, next.month, next.day, kHours[(index + 1) % 3], 0);
    return s;
}

}  // namespace

SummarySlot slotAt(std::int64_t nowMs) {
    const auto today = parisDate(nowMs);
    const auto hour = parisHour(nowMs);
    // At 03:00 on 5 March 2024 the slot is "2024-03-04T19".
    if (hour < kHours[0]) return make(addDays(today, -1), 2);
    return make(today, hour >= kHours[2] ? 2 : hour >= kHours[1] ? 1 : 0);
}

}  // namespace tavro::daily

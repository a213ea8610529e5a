/*
 * Checks how a zone turns instants, in UTC milliseconds, into local days: which names are
 * accepted, where a day starts and ends, and which days a calendar month or week shows. The
 * expected bounds are written out as fixed numbers, so they do not depend on the code under test.
 * The cases centre on days that are not 24 hours long and on instants whose date differs between
 * zones.
 */
#include <gtest/gtest.h>

#include "journal/journal_zone.h"

namespace tavro::journal {
namespace {

constexpr std::int64_t kHour = 3600000;

TEST(JournalZone, RefusesUnknownZonesAndPaths) {
    for (const char* name : {"", "Mars/Olympus", "../../etc/passwd", "/etc/localtime", "Europe/../UTC", "Europe/Paris\n"})
        EXPECT_FALSE(Zone::find(name)) << name;
    // Two valid names, so that a lookup refusing everything would not pass.
    EXPECT_TRUE(Zone::find("Europe/Paris"));
    EXPECT_TRUE(Zone::find("UTC"));
}

struct DayCase {
    const char* zone;
    std::int64_t instant;
    const char* key;
    // The second bound is where the next day starts, so it is already outside this one.
    std::int64_t start, next;  // the local day's bounds
};

TEST(JournalZone, DayBoundsAcrossChangesOfOffset) {
    const std::vector<DayCase> cases{
        // Paris, 31 March 2024 is 23 hours long (02:00 → 03:00).
        {"Europe/Paris", 1711875600000, "2024-03-31", 1711839600000, 1711839600000 + 23 * kHour},
        // Paris, 27 October 2024 is 25 hours long.
        {"Europe/Paris", 1730030400000, "2024-10-27", 1729980000000, 1729980000000 + 25 * kHour},
        // New York, 10 March 2024 (23 hours) and 3 November 2024 (25 hours).
        {"America/New_York", 1710082800000, "2024-03-10", 1710046800000, 1710046800000 + 23 * kHour},
        {"America/New_York", 1730653200000, "2024-11-03", 1730606400000, 1730606400000 + 25 * kHour},
        // 23:30 UTC on 4 March is already 5 March in Paris, still 4 March in New York.
        {"Europe/Paris", 1709595000000, "2024-03-05", 1709593200000, 1709593200000 + 24 * kHour},
        {"America/New_York", 1709595000000, "2024-03-04", 1709528400000, 1709528400000 + 24 * kHour},
    };
    for (const auto& c : cases) {
        const auto zone = Zone::find(c.zone);
        // Stops here if the zone is not found, before it is dereferenced below.
        ASSERT_TRUE(zone);
        EXPECT_EQ(zone->dayKey(c.instant), c.key) << c.zone << " " << c.key;
        EXPECT_EQ(zone->dayStart(c.instant), c.start) << c.zone << " " << c.key;
        EXPECT_EQ(zone->nextDayStart(c.instant), c.next) << c.zone << " " << c.key;
    }
}

TEST(JournalZone, CalendarMonthAndMondayFirstWeek) {
    const auto paris = Zone::find("Europe/Paris");
    const auto march = calendarDays(*paris, "month", 1710500000000);  // 15 March 2024
    ASSERT_EQ(march.size(), 31u);
    EXPECT_EQ(dayKeyOf(march.front()), "2024-03-01");
    EXPECT_EQ(dayKeyOf(march.back()), "2024-03-31");
    // 31 days less the hour skipped on 31 March: 744 - 1 = 743 hours. The day after the last one
    // marks the end of the month.
    EXPECT_EQ(paris->startOfDay(march.back() + 1) - paris->startOfDay(march.front()), 31 * 24 * kHour - kHour);

    // A Sunday shows the difference: weeks starting on Sunday would begin on this very day.
    const auto week = calendarDays(*paris, "week", 1711875600000);  // Sunday 31 March 2024
    ASSERT_EQ(week.size(), 7u);
    EXPECT_EQ(dayKeyOf(week.front()), "2024-03-25");  // the Monday before
    EXPECT_EQ(dayKeyOf(week.back()), "2024-03-31");

    const auto ny = Zone::find("America/New_York");
    // The local date picks the month, and 2024 is a leap year, hence 29 days.
    const auto feb = calendarDays(*ny, "month", 1709262000000);  // 1 March 2024 03:00 UTC: 29 Feb in New York
    EXPECT_EQ(dayKeyOf(feb.front()), "2024-02-01");
    EXPECT_EQ(feb.size(), 29u);
}

}  // namespace
}  // namespace tavro::journal

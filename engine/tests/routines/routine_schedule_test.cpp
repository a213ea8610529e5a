#include <gtest/gtest.h>

#include "routines/routine_schedule.h"

namespace tavro::routines {
namespace {

Millis utc(int y, unsigned mo, unsigned d, int h, int mi) { return localToUtc("UTC", y, mo, d, h * 60 + mi); }

Trigger schedule(const std::string& time, std::vector<int> days, const std::string& zone) {
    Trigger t;
    t.kind = "schedule";
    t.time = time;
    t.days = std::move(days);
    t.timeZone = zone;
    return t;
}

TEST(RoutineSchedule, DailyTimeFollowsParisAcrossBothChanges) {
    const auto t = schedule("08:00", {0, 1, 2, 3, 4, 5, 6}, "Europe/Paris");
    // Spring: clocks go forward on Sunday 29 March 2026.
    EXPECT_EQ(runsBetween(t, utc(2026, 3, 27, 12, 0), utc(2026, 3, 30, 12, 0)),
              (std::vector<Millis>{utc(2026, 3, 28, 7, 0), utc(2026, 3, 29, 6, 0), utc(2026, 3, 30, 6, 0)}));
    // Autumn: back on Sunday 25 October 2026.
    EXPECT_EQ(runsBetween(t, utc(2026, 10, 23, 12, 0), utc(2026, 10, 26, 12, 0)),
              (std::vector<Millis>{utc(2026, 10, 24, 6, 0), utc(2026, 10, 25, 7, 0), utc(2026, 10, 26, 7, 0)}));
}

TEST(RoutineSchedule, SkippedAndRepeatedWallTimes) {
    // 02:30 does not exist on 29 March in Paris: it runs as far past the change, at 03:30 CEST.
    EXPECT_EQ(nextRuns(schedule("02:30", {6}, "Europe/Paris"), utc(2026, 3, 28, 0, 0), 1).at(0),
              utc(2026, 3, 29, 1, 30));
    // 02:30 happens twice on 25 October: the first one, still CEST.
    EXPECT_EQ(nextRuns(schedule("02:30", {6}, "Europe/Paris"), utc(2026, 10, 24, 0, 0), 1).at(0),
              utc(2026, 10, 25, 0, 30));
}

TEST(RoutineSchedule, NewYorkSessionMovesWithTheUsChangeOnly) {
    Trigger ny;
    ny.kind = "session";
    ny.session = "new_york";
    ny.minutesBefore = 15;
    ny.days = {0, 1, 2, 3, 4};
    ny.timeZone = "Europe/Paris";
    Trigger london = ny;
    london.session = "london";
    // The US changed on Sunday 8 March 2026; Europe not before the 29th.
    EXPECT_EQ(runsBetween(ny, utc(2026, 3, 6, 0, 0), utc(2026, 3, 10, 0, 0)),
              (std::vector<Millis>{utc(2026, 3, 6, 14, 15), utc(2026, 3, 9, 13, 15)}));
    EXPECT_EQ(runsBetween(london, utc(2026, 3, 6, 0, 0), utc(2026, 3, 10, 0, 0)),
              (std::vector<Millis>{utc(2026, 3, 6, 7, 45), utc(2026, 3, 9, 7, 45)}));
}

TEST(RoutineSchedule, SessionDaysAreTheExchangesOwn) {
    Trigger asia;
    asia.kind = "session";
    asia.session = "asia";
    asia.minutesBefore = 0;
    asia.days = {0};
    asia.timeZone = "Europe/Paris";
    // Monday 09:00 in Tokyo is Monday 00:00 UTC.
    EXPECT_EQ(nextRuns(asia, utc(2026, 6, 3, 0, 0), 1).at(0), utc(2026, 6, 8, 0, 0));
}

TEST(RoutineSchedule, DayOfAZoneAndDescriptions) {
    const auto [start, end] = localDay("Etc/GMT+5", utc(2026, 6, 3, 2, 0));
    EXPECT_EQ(start, utc(2026, 6, 2, 5, 0));
    EXPECT_EQ(end, utc(2026, 6, 3, 5, 0));
    EXPECT_EQ(triggerDescription(schedule("08:00", {0, 1, 2, 3, 4}, "America/New_York")),
              "Jours ouvrés à 08:00, heure de New York.");
    EXPECT_EQ(triggerDescription(schedule("18:00", {5, 6}, "UTC")), "Le week-end à 18:00, heure UTC.");
}

}  // namespace
}  // namespace tavro::routines

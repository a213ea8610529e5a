/*
 * Converts between epoch milliseconds and the Paris calendar using the time zone database.
 * Readings go from instant to local time and are then cut into date or hour; parisInstant goes the
 * other way, and addDays moves along the calendar without touching clock time.
 */
#include "daily/paris_time.h"

#include <date/tz.h>

#include <cstdio>

namespace tavro::daily {

namespace {

const date::time_zone* paris() {
    // Looked up once and kept; locate_zone throws when the database has no such zone.
    static const auto* zone = date::locate_zone("Europe/Paris");
    return zone;
}

date::local_time<std::chrono::milliseconds> local(std::int64_t ms) {
    return paris()->to_local(
        date::sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{ms}});
}

}  // namespace

ParisDate parisDate(std::int64_t ms) {
    const auto days = date::floor<date::days>(local(ms));
    const date::year_month_day ymd{days};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(date::weekday{days}.c_encoding())};
}

int parisHour(std::int64_t ms) {
    const auto t = local(ms);
    // Subtracting local midnight in local time gives the wall-clock hour, even on days of 23 or 25
    // hours.
    return static_cast<int>(
        date::floor<std::chrono::hours>(t - date::floor<date::days>(t)).count());
}

std::int64_t parisInstant(int year, int month, int day, int hour, int minute) {
    const auto lt = date::local_days{date::year{year} / month / day} + std::chrono::hours{hour} +
                    std::chrono::minutes{minute};
    // Without a choice, to_sys throws on ambiguous or missing times. On 27 October 2024, 02:30
    // occurs twice and the second, winter one is taken; on 31 March 2024, 02:30 does not exist and
    // gives the instant of the change, 03:00.
    const auto sys = paris()->to_sys(lt, date::choose::latest);
    return std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
}

ParisDate addDays(const ParisDate& d, int days) {
    // Counting in whole days carries over months and leap years: 2024-02-28 plus 2 gives
    // 2024-03-01.
    const auto moved = date::sys_days{date::year{d.year} / d.month / d.day} + date::days{days};
    const date::year_month_day ymd{moved};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day())),
            static_cast<int>(date::weekday{moved}.c_encoding())};
}

std::string dayText(const ParisDate& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

}  // namespace tavro::daily

/*
 * Converts instants, in milliseconds since 1970, to local calendar days of a time zone and back.
 * An instant first becomes a day number, and the keys, day bounds and calendar ranges all work
 * from that number instead of adding 24 hours to instants. A `Zone` comes from `find`, which
 * screens the name before asking the library.
 */
#include "journal/journal_zone.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tavro::journal {
namespace {

using namespace std::chrono;

bool plausibleName(const std::string& name) {
    // Zone names are letters, digits and "/_-+"; anything else (dots, a leading slash) is refused
    // before the database is asked.
    if (name.empty() || name.size() > 64 || name.front() == '/') return false;
    if (name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '/' || c == '_' || c == '-' || c == '+';
    });
}

}  // namespace

std::optional<Zone> Zone::find(const std::string& name) {
    if (!plausibleName(name)) return std::nullopt;
    try {
        // locate_zone throws on an unknown name, which the catch turns into an empty result. The
        // pointer refers to the library's database: a Zone owns nothing.
        if (const auto* z = date::locate_zone(name)) return Zone(z);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::string Zone::name() const { return std::string(zone_->name()); }

int Zone::localDay(std::int64_t ms) const {
    const auto local = zone_->to_local(sys_time<milliseconds>(milliseconds(ms)));
    // Rounding must go down, not toward zero, before 1970: in UTC, -1 ms is day -1, not day 0.
    return static_cast<int>(floor<date::days>(local).time_since_epoch().count());
}

std::string dayKeyOf(int day) {
    const date::year_month_day ymd{date::sys_days(date::days(day))};
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buf;
}

std::string Zone::dayKey(std::int64_t ms) const { return dayKeyOf(localDay(ms)); }

std::int64_t Zone::startOfDay(int day) const {
    const date::local_days local{date::days(day)};
    // Midnight may not exist (a change of offset at 00:00): the day then starts at the first
    // instant after the gap; an ambiguous midnight starts at the earlier one.
    const auto info = zone_->get_info(local);
    // With an offset of +2 h, day 1 starts at 86400 - 7200 = 79200 s.
    sys_seconds start;
    if (info.result == date::local_info::nonexistent)
        start = info.second.begin;
    else
        start = sys_seconds(local.time_since_epoch()) - info.first.offset;
    return duration_cast<milliseconds>(start.time_since_epoch()).count();
}

std::int64_t Zone::dayStart(std::int64_t ms) const { return startOfDay(localDay(ms)); }
std::int64_t Zone::nextDayStart(std::int64_t ms) const { return startOfDay(localDay(ms) + 1); }

// Any mode other than "week" gives the month.
std::vector<int> calendarDays(const Zone& zone, const std::string& mode, std::int64_t anchorMs) {
    const int day = zone.localDay(anchorMs);
    std::vector<int> days;
    if (mode == "week") {
        const date::weekday wd{date::sys_days(date::days(day))};
        // c_encoding has Sunday as 0; the shift makes Monday 0 and Sunday 6. Day 0 is a Thursday:
        // (4 + 6) % 7 = 3, so its week runs from -3 to 3.
        const int fromMonday = static_cast<int>((wd.c_encoding() + 6) % 7);
        for (int i = 0; i < 7; ++i) days.push_back(day - fromMonday + i);
        return days;
    }
    const date::year_month_day ymd{date::sys_days(date::days(day))};
    const auto first = date::sys_days(ymd.year() / ymd.month() / 1);
    const auto last = date::sys_days(ymd.year() / ymd.month() / date::last);
    for (auto d = first; d <= last; d += date::days(1))
        days.push_back(static_cast<int>(d.time_since_epoch().count()));
    return days;
}

}  // namespace tavro::journal

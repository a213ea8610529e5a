/*
 * Computes when time-based triggers run and describes every kind of trigger in French. runsBetween
 * sends "schedule" and "session" triggers to dailyRuns, which walks local calendar days and
 * converts each wall-clock time with toUtc; nextRuns calls it over successive windows. Other kinds
 * have no runs known in advance and give an empty list. Instants are UTC milliseconds, days count
 * from Monday as 0, and run ranges exclude their start and include their end.
 */
#include "routines/routine_schedule.h"

#include <date/tz.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace tavro::routines {
namespace {

using namespace std::chrono;

constexpr Millis kDayMs = 86'400'000;

// In Paris, 02:30 on the spring change day doesn't exist: the offset before it, +1 h, gives 01:30
// UTC, shown as 03:30. In autumn 02:30 happens twice, and +2 h gives the first, 00:30 UTC.
Millis toUtc(const date::time_zone* z, date::local_seconds lt) {
    const auto info = z->get_info(lt);
    // Unique and ambiguous: the first offset gives the (earliest) instant; skipped: the offset
    // before the gap, which lands the time just as far past the change.
    const auto sys = lt.time_since_epoch() - info.first.offset;
    return duration_cast<milliseconds>(sys).count();
}

// The date is the zone's, not UTC's: 23:30 UTC in winter is already the next day in Paris.
date::local_days localDate(const date::time_zone* z, Millis atMs) {
    const auto local = z->to_local(date::sys_time<milliseconds>(milliseconds(atMs)));
    return date::floor<date::days>(local);
}

// The ISO encoding runs from 1 for Monday to 7 for Sunday, hence the minus one.
int mondayFirst(date::local_days d) {
    return static_cast<int>(date::weekday(d).iso_encoding()) - 1;
}

bool hasDay(const std::vector<int>& days, int d) {
    return std::find(days.begin(), days.end(), d) != days.end();
}

// Runs at `minute` of each chosen local day of the zone, in (fromMs, toMs].
std::vector<Millis> dailyRuns(const date::time_zone* z, const std::vector<int>& days, int minute,
                              Millis shiftMs, Millis fromMs, Millis toMs) {
    std::vector<Millis> out;
    const auto first = localDate(z, fromMs) - date::days(1);
    // The extra day catches a run whose shift carries it back over local midnight, as its chosen
    // day is then the one after `toMs`. The test on `at` drops whatever falls outside the range.
    const auto last = localDate(z, toMs) + date::days(1);
    for (auto d = first; d <= last; d += date::days(1)) {
        if (!hasDay(days, mondayFirst(d))) continue;
        // The minute is added in local time, so 08:00 stays 08:00 across a clock change; the shift
        // comes off after the conversion, as real elapsed time.
        const Millis at = toUtc(z, date::local_seconds(d) + minutes(minute)) - shiftMs;
        if (at > fromMs && at <= toMs) out.push_back(at);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Keeps what follows the last slash: "America/New_York" gives "New York". A name without a slash
// is kept whole.
std::string city(const std::string& zone) {
    if (zone == "UTC" || zone == "Etc/UTC") return "UTC";
    auto name = zone.substr(zone.rfind('/') == std::string::npos ? 0 : zone.rfind('/') + 1);
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// Expects distinct days from 0 to 6 in ascending order: they index the name tables, and the
// special phrases compare whole vectors. {0, 2} gives "lun., mer.".
std::string dayPhrase(const std::vector<int>& days) {
    static const char* names[] = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};
    static const char* shortNames[] = {"lun.", "mar.", "mer.", "jeu.", "ven.", "sam.", "dim."};
    if (days.size() == 7) return "tous les jours";
    if (days == std::vector<int>{0, 1, 2, 3, 4}) return "jours ouvrés";
    if (days == std::vector<int>{5, 6}) return "le week-end";
    if (days.size() == 1) return std::string("le ") + names[days[0]];
    std::string out;
    for (int d : days) out += (out.empty() ? "" : ", ") + std::string(shortNames[d]);
    return out;
}

std::string frenchNumber(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    while (!s.empty() && s.back() == '0') s.pop_back();
    // The point goes only after the zeros, because it stops their removal: 10 becomes "10.0000",
    // "10.", then "10", and 0.01 ends as "0,01".
    if (!s.empty() && s.back() == '.') s.pop_back();
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

}  // namespace

Millis localToUtc(const std::string& zone, int year, unsigned month, unsigned day, int minuteOfDay) {
    const auto d = date::local_days(date::year(year) / date::month(month) / date::day(day));
    return toUtc(date::locate_zone(zone), date::local_seconds(d) + minutes(minuteOfDay));
}

// Moving both bounds back by 1 ms turns dailyRuns' range into one that includes `fromMs` and
// excludes `toMs`.
std::vector<Millis> sessionOpenings(const SessionPlace& s, Millis fromMs, Millis toMs) {
    auto runs = dailyRuns(date::locate_zone(s.zone), {0, 1, 2, 3, 4}, s.opensMinute, 0, fromMs - 1,
                          toMs - 1);
    return runs;
}

std::vector<Millis> runsBetween(const Trigger& t, Millis fromMs, Millis toMs) {
    if (toMs <= fromMs) return {};
    if (t.kind == "schedule") {
        // Expects "HH:MM" with two digits each: "08:00" gives 480.
        const int minute = std::stoi(t.time.substr(0, 2)) * 60 + std::stoi(t.time.substr(3, 2));
        return dailyRuns(date::locate_zone(t.timeZone), t.days, minute, 0, fromMs, toMs);
    }
    if (t.kind == "session") {
        const auto* s = findSession(t.session);
        if (!s) return {};
        // The days are the exchange's own: a run before Monday's opening may fall on Sunday.
        return dailyRuns(date::locate_zone(s->zone), t.days, s->opensMinute,
                         static_cast<Millis>(t.minutesBefore) * 60'000, fromMs, toMs);
    }
    return {};
}

// Searches in 14-day windows until `count` runs are found or a window would start 366 days or more
// after `afterMs`. Each window excludes its start and includes its end, so a run on a shared bound
// is counted once. The result can be shorter than `count`, and is empty for a "move" trigger.
std::vector<Millis> nextRuns(const Trigger& t, Millis afterMs, int count) {
    std::vector<Millis> out;
    for (Millis from = afterMs; out.size() < static_cast<std::size_t>(count) &&
                                from < afterMs + 366 * kDayMs;
         from += 14 * kDayMs) {
        for (Millis at : runsBetween(t, from, from + 14 * kDayMs)) {
            if (out.size() == static_cast<std::size_t>(count)) break;
            out.push_back(at);
        }
    }
    return out;
}

std::pair<Millis, Millis> localDay(const std::string& zone, Millis atMs) {
    const auto* z = date::locate_zone(zone);
    const auto d = localDate(z, atMs);
    // Each midnight is converted on its own, so a day with a clock change comes out as 23 or 25
    // hours instead of a fixed 24.
    return {toUtc(z, date::local_seconds(d)), toUtc(z, date::local_seconds(d + date::days(1)))};
}

std::string triggerDescription(const Trigger& t) {
    if (t.kind == "schedule") {
        auto s = dayPhrase(t.days) + " à " + t.time + ", heure " +
                 (city(t.timeZone) == "UTC" ? "UTC" : "de " + city(t.timeZone)) + ".";
        // dayPhrase starts in lower case because the session wording uses it mid-sentence; here it
        // opens the sentence.
        s[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
        return s;
    }
    if (t.kind == "session")
        return std::to_string(t.minutesBefore) + " min avant l'ouverture de " +
               std::string(sessionLabel(t.session)) + ", " + dayPhrase(t.days) + ".";
    if (t.kind == "move")
        return "Dès qu'un marché varie de ±" + frenchNumber(t.thresholdPct) + " % en " +
               (t.windowMinutes == 15     ? "15 min"
                : t.windowMinutes == 60   ? "1 h"
                : t.windowMinutes == 240  ? "4 h"
                                          : "24 h") +
               ", puis " + std::to_string(t.cooldownMinutes) + " min de pause.";
    if (t.kind == "level") {
        std::string what = t.level == "day"        ? "le plus haut ou le plus bas de la veille"
                           : t.level == "week"     ? "le plus haut ou le plus bas de la semaine précédente"
                           : t.level == "week_open" ? "l'ouverture de la semaine"
                                                    : "le prix choisi";
        return "Quand le prix franchit " + what + ", puis " + std::to_string(t.cooldownMinutes) +
               " min de pause.";
    }
    // Reached by any kind not matched above, so a new kind needs its own branch before this one.
    return "Quand le funding dépasse ±" + frenchNumber(t.thresholdPct) + " % par heure, puis " +
           std::to_string(t.cooldownMinutes) + " min de pause.";
}

}  // namespace tavro::routines

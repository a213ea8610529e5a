/*
 * Generates a made-up calendar of economic releases for a date. A key computed from the date picks
 * a few templates, and further draws from that key give each one its previous, forecast and actual
 * figures; nothing is kept here between calls. day builds and sorts one date, and upcoming calls
 * it for the rest of the week.
 */
#include "daily/agenda_calendar.h"

#include <algorithm>
#include <cstdio>

#include "market/price_model.h"

namespace tavro::daily {

namespace {

// One kind of release that a day may draw. hour and minute are Paris time. Figures are whole
// numbers scaled by decimals: level 41 with one decimal and spread 3 runs from 3.8 to 4.4.
struct Template {
    const char* country;
    const char* title;
    const char* name;
    const char* importance;
    int hour, minute;
    const char* unit;  // "%", "K", "M", "B" or ""
    int decimals;
    int level;       // a typical value in units of 10^-decimals
    int spread;      // how far it wanders
    bool published;  // the agency's published value is read
    const char* agencyUrl;
};

// Position matters: the index is drawn modulo the table's size and also enters each event's key,
// so adding, removing or moving a row changes the generated days. Titles must stay distinct, as
// they break ties in the sort.
constexpr Template kTemplates[] = {
    {"US", "CPI m/m", "Inflation mensuelle (IPC)", "high", 14, 30, "%", 1, 2, 3, true,
     "https://www.bls.gov/cpi/"},
    {"US", "Non-Farm Employment Change", "Créations d'emplois non agricoles", "high", 14, 30, "K",
     0, 180, 90, true, "https://www.bls.gov/ces/"},
    {"US", "Unemployment Rate", "Taux de chômage", "high", 14, 30, "%", 1, 41, 3, true,
     "https://www.bls.gov/cps/"},
    {"US", "PPI m/m", "Prix à la production", "medium", 14, 30, "%", 1, 2, 3, true,
     "https://www.bls.gov/ppi/"},
    {"US", "JOLTS Job Openings", "Offres d'emploi JOLTS", "medium", 16, 0, "M", 2, 750, 60, true,
     "https://www.bls.gov/jlt/"},
    {"US", "Crude Oil Inventories", "Stocks de pétrole brut", "low", 16, 30, "M", 1, 0, 40, false,
     nullptr},
    {"US", "Federal Funds Rate", "Taux directeur de la Fed", "high", 20, 0, "%", 2, 450, 25, false,
     nullptr},
    {"EUR", "Main Refinancing Rate", "Taux directeur de la BCE", "high", 14, 15, "%", 2, 265, 25,
     false, nullptr},
    {"EUR", "German ifo Business Climate", "Climat des affaires ifo (Allemagne)", "medium", 10, 0,
     "", 1, 870, 20, false, nullptr},
    {"EUR", "CPI Flash Estimate y/y", "Inflation de la zone euro, estimation", "high", 11, 0, "%",
     1, 22, 4, false, nullptr},
    {"EUR", "French Flash Services PMI", "PMI des services (France)", "low", 9, 15, "", 1, 480, 25,
     false, nullptr},
    {"GBP", "GDP m/m", "PIB mensuel (Royaume-Uni)", "medium", 8, 0, "%", 1, 1, 3, false, nullptr},
    {"JPY", "BOJ Policy Rate", "Taux directeur de la Banque du Japon", "high", 4, 0, "%", 2, 50, 25,
     false, nullptr},
    {"CNY", "Trade Balance", "Balance commerciale (Chine)", "low", 5, 0, "B", 1, 900, 150, false,
     nullptr},
    {"US", "Unemployment Claims", "Inscriptions au chômage", "medium", 14, 30, "K", 0, 225, 15,
     false, nullptr},
};

// Packs the date into decimal digits, so year 2000, month 3, day 5 becomes 20000305 and no two
// dates share a number.
std::uint64_t dayKey(const ParisDate& d) {
    return market::mix(0xa6e1da, static_cast<std::uint64_t>(d.year * 10000 + d.month * 100 + d.day),
                       0);
}

// A value in the calendar's notation: "-0.1%", "250K", "7.50M".
std::string notation(std::int64_t units, const Template& t) {
    // The sign is set aside first because integer division can lose it: -1 / 10 is 0, so the whole
    // part of -0.1 would carry no minus.
    const bool negative = units < 0;
    const auto a = negative ? -units : units;
    std::int64_t p = 1;
    for (int i = 0; i < t.decimals; ++i) p *= 10;
    std::string text = std::to_string(a / p);
    if (t.decimals > 0) {
        auto frac = std::to_string(a % p);
        // Pads on the left: 705 with two decimals splits into 7 and 5 and must read 7.05, not 7.5.
        text += "." + std::string(t.decimals - frac.size(), '0') + frac;
    }
    return (negative ? "-" : "") + text + t.unit;
}

std::int64_t wander(std::uint64_t key, int stream, const Template& t) {
    // The modulus takes in both ends: spread 3 gives r from 0 to 6, hence level - 3 to level + 3.
    const auto r = static_cast<std::int64_t>(market::mix(key, stream, 0) % (2 * t.spread + 1));
    return t.level + r - t.spread;
}

}  // namespace

std::vector<AgendaEvent> AgendaCalendar::day(const ParisDate& date, std::int64_t nowMs,
                                             bool withActuals) {
    std::vector<AgendaEvent> out;
    if (date.weekday == 0 || date.weekday == 6) return out;  // no release at the weekend
    const auto key = dayKey(date);
    const int count = 3 + static_cast<int>(market::mix(key, 1, 0) % 6);  // 3 to 8
    std::vector<int> chosen;
    // Repeated draws are skipped, and the cap of 64 tries guarantees an end, even if the day then
    // holds fewer than count events.
    for (int i = 0; static_cast<int>(chosen.size()) < count && i < 64; ++i) {
        const int index = static_cast<int>(market::mix(key, 2, i) % std::size(kTemplates));
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) chosen.push_back(index);
    }
    for (const int index : chosen) {
        const auto& t = kTemplates[index];
        AgendaEvent e;
        e.timeMs = parisInstant(date.year, date.month, date.day, t.hour, t.minute);
        e.country = t.country;
        e.title = t.title;
        e.name = t.name;
        e.importance = t.importance;
        // Keyed by template rather than by draw order, so an event's figures do not depend on when
        // it was picked. Streams 4, 5 and 6 keep its previous, forecast and actual draws apart.
        const auto ek = market::mix(key, 3, index);
        const auto previous = wander(ek, 4, t);
        e.previous = notation(previous, t);
        // With one decimal, a percentage forecast of 0 or 1 becomes "<0.1%" or "<0.2%"; a negative
        // one is written as it is.
        const auto forecast = wander(ek, 5, t);
        // A few small figures are announced as a bound.
        e.forecast = (t.unit == std::string("%") && forecast <= 1 && forecast >= 0)
                         ? "<" + notation(forecast + 1, t)
                         : notation(forecast, t);
        // The actual figure appears from the release instant on, and only for templates marked
        // published; otherwise the three fields are left as constructed.
        if (withActuals && t.published && nowMs >= e.timeMs) {
            e.actual = notation(wander(ek, 6, t), t);
            e.actualSource = "BLS";
            e.actualUrl = t.agencyUrl;
        }
        out.push_back(std::move(e));
    }
    std::sort(out.begin(), out.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
        return a.timeMs != b.timeMs ? a.timeMs < b.timeMs : a.title < b.title;
    });
    return out;
}

// Starts the day after date and keeps high importance only: a Wednesday (3) leaves 7 - 3 = 4 days,
// Thursday to Sunday, and a Sunday leaves none. Days are visited in order and each is already
// sorted, so the list needs no sort of its own.
std::vector<AgendaEvent> AgendaCalendar::upcoming(const ParisDate& date, std::int64_t nowMs) {
    std::vector<AgendaEvent> out;
    // Up to Sunday of the same week.
    const int left = date.weekday == 0 ? 0 : 7 - date.weekday;
    for (int d = 1; d <= left; ++d)
        for (auto& e : day(addDays(date, d), nowMs, false))
            if (e.importance == "high") out.push_back(std::move(e));
    return out;
}

}  // namespace tavro::daily

#pragma once
#include <cstdint>
#include <string>

namespace tavro::daily {

// The daily analysis lives on Paris time, summer time included.
struct ParisDate {
    int year, month, day;
    int weekday;  // 0 Sunday … 6 Saturday
};

ParisDate parisDate(std::int64_t ms);
int parisHour(std::int64_t ms);
// The instant of a Paris wall-clock time (an hour that does not exist is taken after the change).
std::int64_t parisInstant(int year, int month, int day, int hour, int minute);
// The date `days` after `d`.
ParisDate addDays(const ParisDate& d, int days);
std::string dayText(const ParisDate& d);  // "2026-12-21"

}  // namespace tavro::daily

#pragma once
// Ids of routines ("r_") and their reports ("p_"): the prefix then 12 lower-case letters or digits.
#include <string>
#include <string_view>

namespace tavro::routines {

std::string newRoutineId();
bool isRoutineId(std::string_view text);
std::string newReportId();
bool isReportId(std::string_view text);

}  // namespace tavro::routines

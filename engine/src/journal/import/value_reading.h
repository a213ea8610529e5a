#pragma once
// Reads the text of a cell as the value a field holds: numbers with a decimal comma or point,
// dates in day, month or year order (local times in the plan's zone), yes/no words. Each reader
// says nothing when the text is not such a value: the check then says so for that row.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::journal::import {

enum class Decimal { comma, point };
enum class DateOrder { dmy, mdy, ymd };

std::optional<double> readNumber(std::string_view text, Decimal decimal);
// From samples of a column: the separator most of them show; `fallback` when none tells.
Decimal detectDecimal(const std::vector<std::string>& samples, Decimal fallback);

// Milliseconds since the epoch; a time without offset is a local time of `zone` (IANA name).
std::optional<std::int64_t> readDate(std::string_view text, DateOrder order,
                                     const std::string& zone);
DateOrder detectDateOrder(const std::vector<std::string>& samples);

std::optional<bool> readYesNo(std::string_view text);

// Lower case without accents or surrounding blanks, for comparing words.
std::string foldWord(std::string_view text);

}  // namespace tavro::journal::import

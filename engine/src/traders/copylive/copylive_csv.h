#pragma once
// The copy's exports for a spreadsheet: ";" between cells, decimal comma, UTC times, and no cell a
// spreadsheet would read as a formula.
#include <nlohmann/json.hpp>
#include <string>

namespace tavro::traders::copylive {

// One cell: a number with a decimal comma; a text quoted when it must be, and prefixed with "'"
// when it would start a formula (=, +, -, @, tab, carriage return).
std::string csvCell(const nlohmann::json& value);
// Events oldest first, one line per event.
std::string journalCsv(const nlohmann::json& events);
// The copy's positions as last read, one line per market.
std::string positionsCsv(const nlohmann::json& positions, std::int64_t readAtMs);

}  // namespace tavro::traders::copylive

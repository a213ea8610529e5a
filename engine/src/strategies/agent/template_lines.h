#pragma once
// The rules library's French lines, pasted back into a message (a template, a version), read back
// into rules by the library's own reader.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace tavro::agent {

struct LinesRead {
    nlohmann::json rules;               // without name or description
    std::vector<std::string> problems;  // one per line: empty when the line was read
};

LinesRead readRulesLines(const std::vector<std::string>& lines);

}  // namespace tavro::agent

#pragma once
// Reads French lines (lines.h) back into a rule object: the grammar is fixed, so a line names one
// rule without guessing. The lines leave out `name` and `description`, so the object read back
// has neither. For rules R: readLines(lines(R)) gives R without them, to the canonical form.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rules/issue.h"

namespace tavro::rules {

struct ReadBack {
    nlohmann::json rules;       // as far as the lines could be read
    std::vector<Issue> issues;  // `lines[i]`: the line that could not be read, and why
};

ReadBack readLines(const std::vector<std::string>& lines);

}  // namespace tavro::rules

/*
 * Passes pasted rule lines to the rules library and sorts the issues it reports by line, so that
 * each problem sits at the index of its line.
 */
#include "strategies/agent/template_lines.h"

#include "rules/lines_reader.h"

namespace tavro::agent {

LinesRead readRulesLines(const std::vector<std::string>& lines) {
    auto read = rules::readLines(lines);
    // Sized to the input up front, so a line without an issue keeps an empty problem.
    LinesRead out{std::move(read.rules), std::vector<std::string>(lines.size())};
    for (const auto& issue : read.issues) {
        // Issues name their line as `lines[i]`.
        const auto open = issue.path.find('[');
        const auto close = issue.path.find(']');
        if (open == std::string::npos || close == std::string::npos) continue;
        // "lines[2]" gives index 2. An index past the input is ignored, and a later issue on the
        // same line replaces the earlier one.
        const auto i = std::stoul(issue.path.substr(open + 1, close - open - 1));
        if (i < out.problems.size()) out.problems[i] = issue.message;
    }
    return out;
}

}  // namespace tavro::agent

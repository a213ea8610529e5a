/*
 * Reads rules lines through the rules library when its reader header is found at build time, and
 * otherwise reports a problem on each line; both paths return one problem slot per input line.
 */
#include "agent/template_lines.h"

#if __has_include("rules/lines_reader.h")
#include "rules/lines_reader.h"
#define TAVRO_HAS_LINES_READER 1
#endif

namespace tavro::agent {

LinesRead readRulesLines(const std::vector<std::string>& lines) {
#ifdef TAVRO_HAS_LINES_READER
  auto read = rules::readLines(lines);
  LinesRead out{std::move(read.rules), std::vector<std::string>(lines.size())};
  for (const auto& issue : read.issues) {
    // Issues name their line as `lines[i]`.
    const auto open = issue.path.find('[');
    const auto close = issue.path.find(']');
    if (open == std::string::npos || close == std::string::npos) continue;
    const auto i = std::stoul(issue.path.substr(open + 1, close - open - 1));
    // A later issue on the same line overwrites the earlier message.
    if (i < out.problems.size()) out.problems[i] = issue.message;
  }
  return out;
#else
  return {nullptr, std::vector<std::string>(lines.size(), "Je ne sais pas encore relire les lignes des règles.")};
#endif
}

}  // namespace tavro::agent

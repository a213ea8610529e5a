#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

namespace tavro {

// "2026-01-05T09:03:07Z": UTC at whole seconds. Written into a fixed buffer, without allocating or
// locking, so that the fatal-signal handler can use it too.
using LogTimestamp = std::array<char, 20>;
LogTimestamp log_timestamp(std::chrono::system_clock::time_point when) noexcept;

// The message as one line of plain text, whatever reached it (a manifest's or a page's words):
// control characters, C1 controls, line and paragraph separators, bidirectional overrides and
// bytes that are not UTF-8 are written as escapes (\n, \r, \t, \xHH, \uHHHH), so that no
// message can end its line early or dress up as another one.
std::string escape_log_message(std::string_view message);

// One line of the shell log: the time stamp, a blank, the escaped message, a line feed.
std::string log_line(std::chrono::system_clock::time_point when, std::string_view message);

}  // namespace tavro

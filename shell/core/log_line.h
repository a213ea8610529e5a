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

// One line of the shell log: the time stamp, a blank, the message, a line feed.
std::string log_line(std::chrono::system_clock::time_point when, std::string_view message);

}  // namespace tavro

/*
 * Filters messages by a process-wide level and writes each as one UTC-stamped line. The level is
 * atomic and checked before any formatting; the mutex is held just for the final write.
 */
#include "log/log.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace tavro::log {

namespace {
std::atomic<int> current{static_cast<int>(Level::info)};
std::mutex outMutex;

const char* name(Level l) {
  switch (l) {
    case Level::error: return "error";
    case Level::warn: return "warn";
    case Level::info: return "info";
    case Level::debug: return "debug";
  }
  return "?";
}
}  // namespace

// Matches the exact lower-case names; on failure `level` keeps its value.
bool parseLevel(std::string_view t, Level& level) {
  for (const Level l : {Level::error, Level::warn, Level::info, Level::debug})
    if (t == name(l)) {
      level = l;
      return true;
    }
  return false;
}

void setLevel(Level level) { current = static_cast<int>(level); }
// Lower numbers are more severe: at info (2), warn (1) passes and debug (3) doesn't.
bool enabled(Level level) { return static_cast<int>(level) <= current.load(); }

void write(Level level, std::string_view text) {
  if (!enabled(level)) return;
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  gmtime_r(&secs, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);
  std::string line;
  line.reserve(text.size() + 48);
  // Adding 1000 and dropping the first digit pads to three: 7 gives 1007, then 007.
  line.append(stamp).append(".").append(std::to_string(1000 + ms).substr(1)).append("Z ");
  line.append(name(level)).append(" ");
  // Line breaks become spaces, so a message can't spread over several lines.
  for (const char c : text) line.push_back(c == '\n' || c == '\r' ? ' ' : c);
  line.push_back('\n');
  std::lock_guard lock(outMutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace tavro::log

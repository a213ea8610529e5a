#pragma once
#include <string_view>

namespace tavro::log {

enum class Level { error = 0, warn = 1, info = 2, debug = 3 };

bool parseLevel(std::string_view text, Level& level);
void setLevel(Level level);
bool enabled(Level level);

// One line on standard error: time, level, text. Callers never pass secrets, tokens or bodies.
void write(Level level, std::string_view text);

inline void error(std::string_view t) { write(Level::error, t); }
inline void warn(std::string_view t) { write(Level::warn, t); }
inline void info(std::string_view t) { write(Level::info, t); }
inline void debug(std::string_view t) { write(Level::debug, t); }

}  // namespace tavro::log

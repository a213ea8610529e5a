#pragma once
// A nullable column read as an optional: NULL is nothing, never 0 or "".
#include <SQLiteCpp/Column.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tavro::store {

inline std::optional<std::int64_t> optionalInt64(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getInt64();
}

inline std::optional<std::string> optionalText(const SQLite::Column& c) {
    if (c.isNull()) return std::nullopt;
    return c.getString();
}

}  // namespace tavro::store

/*
 * Formats epoch milliseconds as UTC text; the millisecond precision makes `%T` print three
 * decimals.
 */
#include "auth/iso_time.h"

#include <date/date.h>

#include <chrono>

namespace tavro::auth {

std::string isoTime(std::int64_t ms) {
    const std::chrono::sys_time<std::chrono::milliseconds> t{std::chrono::milliseconds(ms)};
    return date::format("%FT%TZ", t);
}

}  // namespace tavro::auth

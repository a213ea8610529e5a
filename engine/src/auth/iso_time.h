#pragma once

#include <cstdint>
#include <string>

namespace tavro::auth {

// "2026-12-20T21:36:19.123Z": the auth service's times are ISO texts in UTC.
std::string isoTime(std::int64_t ms);

}  // namespace tavro::auth

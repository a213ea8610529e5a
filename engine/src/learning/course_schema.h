#pragma once
#include <string_view>

namespace tavro::learning {

// The course's records on the engine: who is the author, reading progress, quiz attempts and the
// author's validations.
extern const std::string_view courseSchemaSql;

}  // namespace tavro::learning

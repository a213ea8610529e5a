#pragma once
#include <string_view>

namespace tavro::ai {

// The log of every AI call the engine makes, simulated or not: what the spend page reads.
extern const std::string_view aiSchemaSql;
// Whether a call failed, so the spend says what failed calls cost too.
extern const std::string_view aiFailedCallsSql;

}  // namespace tavro::ai

#pragma once
#include <string_view>

namespace tavro::ai {

// The log of every AI call the engine makes, simulated or not: what the spend page reads.
extern const std::string_view aiSchemaSql;

}  // namespace tavro::ai

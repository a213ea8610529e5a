#pragma once

namespace tavro::ai {

// The engine's AI is a deterministic simulation; its names say so.
inline constexpr const char* providerName = "tavro-simulation";
inline constexpr const char* assistantModel = "tavro-sim-1";
inline constexpr const char* decisionModel = "tavro-sim-decision-1";

}  // namespace tavro::ai

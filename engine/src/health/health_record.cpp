#include "health/health_record.h"

#include "ai/simulated_models.h"

namespace tavro::health {

nlohmann::json healthRecord(const std::filesystem::path& dataDir) {
  return {
      // The market is simulated: never the main network.
      {"network", "testnet"},
      {"phase", 1},
      // No order ever reaches a real exchange.
      {"trading", false},
      {"ai",
       {
           {"provider", ai::providerName},
           {"model", ai::assistantModel},
           {"decisionModel", ai::decisionModel},
           // The simulation needs no key, so it is always usable.
           {"key", "configured"},
           {"keySource", nullptr},
       }},
      {"app", {{"keyFile", (dataDir / ".env").string()}, {"dataDir", dataDir.string()}}},
  };
}

}  // namespace tavro::health

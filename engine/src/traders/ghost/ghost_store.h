#pragma once
// Ghost runs over the engine's store. Reads and deletion are scoped to one user (another user's
// run is unknown); the job side works by run id.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/store.h"
#include "traders/ghost/ghost_settings.h"

namespace tavro::traders::ghost {

inline constexpr const char* kDisclaimer =
    "Simulation sur un historique simulé par le moteur local, pas sur les données d'Hyperliquid : "
    "aucune garantie de résultats futurs. Ni conseil en investissement, ni recommandation de copier "
    "un trader.";

std::string launchRun(store::Store& store, const std::string& userId, const std::string& address,
                      const GhostSettings& settings, std::int64_t nowMs);
// The run record, or null when the user has no such run.
nlohmann::json runJson(store::Store& store, const std::string& userId, const std::string& id);
nlohmann::json listJson(store::Store& store, const std::string& userId,
                        const std::optional<std::string>& address);

enum class Deletion { deleted, unknown, active };
Deletion deleteRun(store::Store& store, const std::string& userId, const std::string& id);

struct ChartSource {
    std::string state;
    nlohmann::json result, chart;  // null until done
};
std::optional<ChartSource> chartSource(store::Store& store, const std::string& userId,
                                       const std::string& id);

// The job side.
struct GhostJob {
    std::string id, userId, address;
    std::int64_t createdAt = 0;
    GhostSettings settings;
    int attempts = 0;
};
// The run to carry out next: one left running first, else the oldest queued.
std::optional<std::string> nextRun(store::Store& store);
std::optional<GhostJob> takeUp(store::Store& store, const std::string& id);
// A stop asked for does not count as one of its attempts.
void releaseRun(store::Store& store, const std::string& id);
void saveProgress(store::Store& store, const std::string& id, const std::string& phase,
                  const std::string& step, int done, int total);
void failRun(store::Store& store, const std::string& id, const std::string& error,
             const nlohmann::json& impossible, std::int64_t nowMs);
void finishRun(SQLite::Database& db, const std::string& id, const nlohmann::json& result,
               const nlohmann::json& chart, const nlohmann::json& review, std::int64_t nowMs);

void eraseUser(store::Store& store, const std::string& userId);

}  // namespace tavro::traders::ghost

#pragma once
// A live run's closed trade as a draft of the user's journal: the journal's automatic entries,
// unless the strategy is switched off there or the journal has no trade template.
#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tavro::live {

struct ClosedTrade {
    const std::string& strategyId;
    int version;
    const std::string& market;
    const std::string& timeframe;
    const nlohmann::json& trade;  // the run's trade record
};

// The entry's id, or nothing when the setting or the journal leave it out. Runs inside the
// step's own write, so the trade and its entry are kept together.
std::optional<std::string> journalClosedTrade(SQLite::Database& db, const std::string& userId,
                                              const ClosedTrade& closed, std::int64_t nowMs);

}  // namespace tavro::live

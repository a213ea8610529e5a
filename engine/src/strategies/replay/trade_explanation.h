#pragma once
// The simulated model's comment on one trade of a replay: French text made only from that trade's
// figures and the conditions recorded at its signal, never from anything after its exit.
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace tavro::rules::replay {

// `journal` is a `ReplayJournal`, `trade` one of its trades.
std::string explainTrade(const nlohmann::json& journal, const nlohmann::json& trade);

// What is sent to the model for that comment: the strategy's name and rules and the trade.
std::string explanationPrompt(const nlohmann::json& journal, const nlohmann::json& trade,
                              const nlohmann::json& rules);

}  // namespace tavro::rules::replay

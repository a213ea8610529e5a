#pragma once
// Candle intervals: the ones both candle sources serve, their lengths, and those a rule set reads.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::rules {

// Known intervals, shortest first: 1m 3m 5m 15m 30m 1h 2h 4h 8h 12h 1d 3d 1w.
const std::vector<std::string_view>& knownIntervals();

// Length of an interval in milliseconds; nothing when the interval is unknown.
std::optional<std::int64_t> intervalMs(std::string_view interval);

// The intervals valid rules read (their timeframe and every operand's own `timeframe`),
// shortest first, each once.
std::vector<std::string> readIntervals(const nlohmann::json& rules);

}  // namespace tavro::rules

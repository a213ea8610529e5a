#pragma once
// Where a report's news and agenda come from: the daily area's simulated feeds, read as they
// answered at the report's instant (a source whose fault switch is on gives what it had before).
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "daily/source_faults.h"

namespace tavro::routines {

// The reading of a simulated source (by its fault switch's name) at the report's instant.
using SourceReading = std::function<daily::Freshness(std::string_view source)>;

// At most this many news items naming the report's markets, and this many economy items.
inline constexpr std::size_t kMarketNewsItems = 10;
inline constexpr std::size_t kEconomyNewsItems = 5;

// The `news` block: items published in (fromMs, toMs] that name one of `assets`, plus the
// economy items, newest first.
// The `agenda` block: the events from fromMs to the end of toMs's Paris day, by time, published
// values as the agency last answered.
nlohmann::json feedBlock(const std::string& blockId, const std::vector<std::string>& assets,
                         std::int64_t fromMs, std::int64_t toMs, const SourceReading& reading);

// The report's markets a title names ("Bitcoin", "Solana", "ETH"), in the report's order.
std::vector<std::string> marketsNamed(std::string_view title, const std::vector<std::string>& assets);

}  // namespace tavro::routines

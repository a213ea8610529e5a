#pragma once
#include <string_view>

namespace tavro::daily {

// The daily analysis: each user's watchlist, the shared summaries and their writing, the
// simulated sources' fault switches.
extern const std::string_view dailySchemaSql;

}  // namespace tavro::daily

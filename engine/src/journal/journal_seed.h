#pragma once
#include <cstdint>
#include <string>

#include "store/store.h"

namespace tavro::app {
struct Areas;
}

namespace tavro::journal {

// Fills a realistic journal for a user: the three starters when the journal has none, values in
// their categories, then `entries` entries ending at `nowMs` (trades, some linked to the user's
// strategies, some drafts and some without a stop; weekly reviews; ideas), deterministic for a
// given count. Answers how many entries were made.
std::int64_t seedJournal(store::Store& store, const std::string& userId, std::int64_t entries,
                         std::int64_t nowMs);

// `tavro-engine seed journal --user ID --entries N`.
void installSeedTool(app::Areas& areas);

}  // namespace tavro::journal

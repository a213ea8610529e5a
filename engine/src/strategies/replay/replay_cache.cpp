/*
 * Keeps journals in a list ordered by last use, under one mutex: a lookup moves its slot to the
 * front, and an insertion beyond the capacity drops slots from the back.
 */
#include "strategies/replay/replay_cache.h"

#include <algorithm>

namespace tavro::rules::replay {

std::shared_ptr<const KeptJournal> ReplayCache::find(const std::string& runId) {
    std::lock_guard lock(mutex_);
    const auto it =
        std::find_if(slots_.begin(), slots_.end(), [&](const Slot& s) { return s.runId == runId; });
    if (it == slots_.end()) return nullptr;
    slots_.splice(slots_.begin(), slots_, it);
    return slots_.front().kept;
}

std::shared_ptr<const KeptJournal> ReplayCache::keep(const std::string& runId,
                                                     nlohmann::json journal) {
    auto kept = std::make_shared<KeptJournal>();
    kept->body = journal.dump();
    kept->journal = std::move(journal);
    // Locked only once the journal's text is written, so a long dump does not hold up other
    // callers.
    std::lock_guard lock(mutex_);
    slots_.remove_if([&](const Slot& s) { return s.runId == runId; });
    slots_.push_front({runId, kept});
    while (slots_.size() > capacity_) slots_.pop_back();
    return kept;
}

}  // namespace tavro::rules::replay

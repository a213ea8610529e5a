/*
 * Lists what keeps the draft from being ready: points that wait for the trader, no draft at all,
 * the validator's issues, or rules that already have a version.
 */
#include "strategies/agent/understanding.h"

namespace tavro::agent {

Readiness readiness(const Conversation& c, bool running) {
    Readiness r;
    // Returns before any check, so blocking gives no reason in this case.
    if (running) return r;
    for (const auto& p : c.points)
        if (pending(p.status)) r.blocking.push_back(p.id + " attend la réponse du trader…");
    if (!c.draft) {
        r.blocking.push_back("Aucune règle pour l'instant : décris ta stratégie à l'agent.");
    } else if (!c.draft->valid) {
        // While points wait for the trader, what the validator misses is theirs to settle.
        if (r.blocking.empty())
            for (const auto& issue : c.draft->issues)
                r.blocking.push_back("Règles : " + issue.message +
                                     (issue.path.empty() ? "" : " (" + issue.path + ")"));
    } else if (c.draft->version) {
        r.blocking.push_back("Ces règles sont déjà la version " +
                             std::to_string(*c.draft->version) +
                             " : continue la discussion pour en préparer une suivante.");
    }
    // Ready follows from the list alone, so a new obstacle only has to add its message.
    r.ready = r.blocking.empty();
    return r;
}

}  // namespace tavro::agent

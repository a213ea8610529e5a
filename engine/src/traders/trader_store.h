#pragma once
// What belongs to one user: follows and their alerts, private names, fiches.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "store/store.h"
#include "traders/follow_alerts.h"

namespace tavro::traders {

nlohmann::json followsJson(store::Store& store, const std::string& userId);
nlohmann::json followJson(store::Store& store, const std::string& userId, const std::string& address);
void follow(store::Store& store, const std::string& userId, const std::string& address,
            std::int64_t nowMs, const FollowSnapshot& baseline);
void unfollow(store::Store& store, const std::string& userId, const std::string& address);

// Every follow whose snapshot is older than `day`, as (user, address, last snapshot).
struct DueFollow {
    std::string userId, address;
    FollowSnapshot last;
};
std::vector<DueFollow> followsDue(store::Store& store, const std::string& day);
void recordSnapshot(store::Store& store, const DueFollow& f, const FollowSnapshot& next);

nlohmann::json namesJson(store::Store& store, const std::string& userId);
// Sets the name, or removes it when null; the stored name or null.
nlohmann::json setName(store::Store& store, const std::string& userId, const std::string& source,
                       const std::string& id, const std::optional<std::string>& name);

// The user's fiche of a trader and period, with `stale` against the analysis instant.
nlohmann::json ficheJson(store::Store& store, const std::string& userId, const std::string& address,
                         int period, std::int64_t analyzedAt);
std::optional<std::string> ficheDay(store::Store& store, const std::string& userId,
                                    const std::string& address, int period);

void eraseUser(store::Store& store, const std::string& userId);

}  // namespace tavro::traders

#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "http/error.h"
#include "store/store.h"

namespace tavro::daily {

// Each user's list of markets, in their order, at most `kMaxPerCategory` per category.
inline constexpr int kMaxPerCategory = 12;

const std::vector<std::string>& defaultCoins();

// A market's category for the list: the directory's (delisted markets keep theirs), and for a
// code the directory never knew the one fallback: `other` with a dex prefix, else `crypto`.
std::string categoryOf(const std::string& coin);

// The user's list, the defaults until they saved one.
std::vector<std::string> loadWatchlist(store::Store& store, const std::string& userId);

// Checks a new list against the stored one (a delisted code may stay, none may be added) and
// saves it; throws a 422 with issues per faulty place.
std::vector<std::string> saveWatchlist(store::Store& store, const std::string& userId,
                                       const nlohmann::json& body, std::int64_t nowMs);

}  // namespace tavro::daily

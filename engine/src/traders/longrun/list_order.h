#pragma once
// The orders and searches of the long-run and full lists, shared by the routes and their tests.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::traders::longrun {

inline constexpr std::size_t kReadBatchMax = 2000;

// One row as the regularity order sees it.
struct RegularityKey {
    std::optional<double> share;  // positive months over counted ones, null without measures
    int monthsCounted = 0;
};

// Indices of `keys` by monthly regularity: by share in the chosen direction, equal shares to the
// row with more counted months, nulls last in both directions, remaining ties in the given order.
std::vector<std::size_t> regularityOrder(const std::vector<RegularityKey>& keys, bool descending);

// Whether the trimmed search is found in the id or one of the names, both sides lower-cased
// (ASCII; names keep their other letters as they are).
bool matchesSearch(std::string_view search, std::string_view id,
                   const std::vector<std::string_view>& names);

std::string lowerAscii(std::string_view s);

}  // namespace tavro::traders::longrun

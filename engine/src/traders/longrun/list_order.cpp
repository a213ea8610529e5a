/*
 * Sorts row indices by regularity and matches search text, leaving the rows themselves untouched.
 */
#include "traders/longrun/list_order.h"

#include <algorithm>
#include <numeric>

namespace tavro::traders::longrun {

std::vector<std::size_t> regularityOrder(const std::vector<RegularityKey>& keys, bool descending) {
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const auto& x = keys[a];
        const auto& y = keys[b];
        // Two rows without a share compare as equal both ways, which the sort requires, and the
        // stable sort then keeps their given order.
        if (!x.share || !y.share) return x.share.has_value() && !y.share.has_value();
        if (*x.share != *y.share) return descending ? *x.share > *y.share : *x.share < *y.share;
        // The direction does not reverse this: shares 0.5 over 6 months, 0.5 over 12 and null give
        // 1, 0, 2 either way.
        return x.monthsCounted > y.monthsCounted;
    });
    return order;
}

std::string lowerAscii(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool matchesSearch(std::string_view search, std::string_view id,
                   const std::vector<std::string_view>& names) {
    const auto b = search.find_first_not_of(" \t\r\n");
    // An empty or blank search matches every row.
    if (b == std::string_view::npos) return true;
    const auto e = search.find_last_not_of(" \t\r\n");
    const auto needle = lowerAscii(search.substr(b, e - b + 1));
    if (lowerAscii(id).find(needle) != std::string::npos) return true;
    return std::any_of(names.begin(), names.end(), [&](std::string_view n) {
        return lowerAscii(n).find(needle) != std::string::npos;
    });
}

}  // namespace tavro::traders::longrun

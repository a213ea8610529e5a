/*
 * Turns the simulated trades of a wallet into opening and closing fills, and gives each fill the
 * text key the check compares.
 */
#include "archive/archive_fills.h"

#include <algorithm>
#include <cstdio>

namespace tavro::archive {

std::string priceText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.8g", v);
    return buf;
}

std::vector<Fill> walletFills(const traders::TraderUniverse& u, const traders::WalletStyle& w,
                              std::int64_t fromMs, std::int64_t toMs) {
    std::vector<Fill> out;
    if (w.firstActivityMs >= toMs) return out;
    const auto trades = u.trades(w, toMs);
    std::int64_t n = 0;
    for (const auto& t : trades) {
        // Trades outside the window still advance n, so ids do not depend on fromMs: trade 3 gives
        // 6 for its opening and 7 for its closing.
        ++n;
        if (t.openMs >= fromMs && t.openMs < toMs)
            out.push_back({t.openMs, w.index, t.coin, t.isLong, true, t.isLong, t.openPrice, t.size, n * 2});
        if (t.closeMs >= fromMs && t.closeMs < toMs)
            out.push_back({t.closeMs, w.index, t.coin, !t.isLong, false, t.isLong, t.closePrice, t.size, n * 2 + 1});
    }
    // A stable sort keeps trade order for fills of the same millisecond.
    std::stable_sort(out.begin(), out.end(), [](const Fill& a, const Fill& b) { return a.timeMs < b.timeMs; });
    return out;
}

std::string fillKey(const Fill& f) {
    return std::to_string(f.timeMs) + "|" + f.coin + "|" + (f.buy ? "B" : "A") + "|" + priceText(f.price) + "|" +
           priceText(f.size) + "|" + std::to_string(f.tid);
}

}  // namespace tavro::archive

/*
 * Turns fills into closed trades by walking them in time order with one running position per
 * symbol. A fill is used up in pieces: it adds to the position or closes part of it, and what is
 * left after a full close opens the next trade. A position back at zero becomes a trade unless its
 * opening was not seen; that case, and positions left open at the end, only raise counters.
 */
#include "journal/exchange/trade_rebuild.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace tavro::journal::exchange {
namespace {

// Sizes are decimals read from text: a remainder this small is a position closed.
bool zero(double v, double scale) { return std::fabs(v) <= 1e-9 * std::max(1.0, scale); }

struct Open {
    RebuiltTrade trade;
    double position = 0;  // signed
    double entryValue = 0, entrySize = 0, exitValue = 0, exitSize = 0;
    bool skipped = false;  // open when the history started
};

void addOrder(RebuiltTrade& t, const std::string& id) {
    if (!id.empty() && std::find(t.orderIds.begin(), t.orderIds.end(), id) == t.orderIds.end())
        t.orderIds.push_back(id);
}

}  // namespace

Rebuilt rebuildTrades(std::vector<Fill> fills, const std::vector<FundingPayment>& funding) {
    // The sort is stable, so fills of the same millisecond keep the caller's order, which decides
    // which of them opens and which closes.
    std::stable_sort(fills.begin(), fills.end(), [](const Fill& a, const Fill& b) { return a.timeMs < b.timeMs; });
    Rebuilt out;
    std::map<std::string, Open> open;
    std::map<std::string, bool> seen;
    auto close = [&](Open& o, std::int64_t at) {
        if (o.skipped) {
            ++out.openAtStart;
        } else {
            auto t = o.trade;
            t.closedMs = at;
            // Neither divisor is zero here: a trade that is not skipped starts with an adding
            // piece, and close runs only after a closing one.
            t.entryPrice = o.entryValue / o.entrySize;
            t.exitPrice = o.exitValue / o.exitSize;
            for (const auto& p : funding)
                if (p.symbol == t.symbol && p.timeMs >= t.openedMs && p.timeMs <= t.closedMs) t.funding += p.amount;
            out.trades.push_back(std::move(t));
        }
        // This resets the map's own entry, which the fill loop holds by reference, so its next
        // pass sees a zero position and opens a new trade.
        o = Open{};
    };
    for (const auto& f : fills) {
        if (f.size <= 0) continue;
        auto& o = open[f.symbol];
        const bool first = !seen[f.symbol];
        seen[f.symbol] = true;
        const double signedSize = f.buy ? f.size : -f.size;
        if (first && f.startPosition && !zero(*f.startPosition, f.size)) {
            // Mid-position: its opening is not in the history.
            o.skipped = true;
            o.position = *f.startPosition;
        }
        double left = signedSize;
        double feeLeft = f.fee;
        while (!zero(left, f.size)) {
            if (zero(o.position, f.size)) {
                o = Open{};
                o.trade.symbol = f.symbol;
                o.trade.side = left > 0 ? "long" : "short";
                o.trade.openedMs = f.timeMs;
                o.trade.tradeKey = f.symbol + ":" + f.fillId;
            }
            const bool adding = (left > 0) == (o.position > 0) || zero(o.position, f.size);
            if (adding) {
                o.position += left;
                o.entryValue += std::fabs(left) * f.price;
                o.entrySize += std::fabs(left);
                o.trade.size = std::max(o.trade.size, std::fabs(o.position));
                o.trade.fees += feeLeft;
                addOrder(o.trade, f.orderId);
                left = 0;
                break;
            }
            const double closing = std::min(std::fabs(left), std::fabs(o.position));
            // With a long of 2, a sell of 5 and a fee of 1: closing is 2 and share 0.4, so 0.4 of
            // the fee goes to the long and 0.6 to the short of 3 that the next pass opens.
            const double share = closing / std::fabs(left);
            o.trade.fees += feeLeft * share;
            feeLeft -= feeLeft * share;
            o.exitValue += closing * f.price;
            o.exitSize += closing;
            addOrder(o.trade, f.orderId);
            const double step = left > 0 ? closing : -closing;
            o.position += step;
            left -= step;
            if (zero(o.position, f.size)) close(o, f.timeMs);
        }
    }
    // Entries closed during the loop were reset to zero, so only positions still held are counted.
    for (auto& [symbol, o] : open)
        if (!zero(o.position, 1)) {
            if (o.skipped)
                ++out.openAtStart;
            else
                ++out.stillOpen;
        }
    std::stable_sort(out.trades.begin(), out.trades.end(),
                     [](const RebuiltTrade& a, const RebuiltTrade& b) { return a.closedMs < b.closedMs; });
    return out;
}

}  // namespace tavro::journal::exchange

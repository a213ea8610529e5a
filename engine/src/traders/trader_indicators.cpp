/*
 * Computes a trader's figures for one window from its trades and starting equity. Trades are first
 * split into those closed in the window and those still open at its end. The closed ones, in
 * closing order, drive the realised equity path and the per-trade statistics; the open ones add
 * volume, then become positions measured against the resulting equity. Ratios whose divisor would
 * be zero are mostly left empty, so readers can tell "not measurable" from zero.
 */
#include "traders/trader_indicators.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>

#include "market/market_directory.h"

namespace tavro::traders {
namespace {

constexpr std::int64_t kWeekMs = 7 * kDayMs;
constexpr int kMaxWeeks = 12;

// Shares are taken of the full total before the list is cut, so the kept ones need not add up to
// 1. The map yields keys alphabetically and the sort is stable, so equal shares stay in that
// order. A total of zero gives an empty list.
std::vector<AssetShare> shares(const std::map<std::string, double>& volumes, double total,
                               std::size_t keep) {
    std::vector<AssetShare> out;
    if (total <= 0) return out;
    for (const auto& [key, v] : volumes) out.push_back({key, v / total});
    std::stable_sort(out.begin(), out.end(),
                     [](const AssetShare& a, const AssetShare& b) { return a.share > b.share; });
    if (out.size() > keep) out.resize(keep);
    return out;
}

// Weeks counted back from the end of the window, whole weeks after the first activity only.
void weekly(const AccountHistory& h, const PeriodWindow& w, TraderIndicators& out) {
    std::vector<double> weeks;
    for (int k = 0; k < kMaxWeeks; ++k) {
        const auto end = w.toMs - k * kWeekMs;
        const auto start = end - kWeekMs;
        // With a first activity 30 days before the end, four weeks fit in 28 days and the fifth
        // would start 35 days back, so four are counted. The count does not depend on the window's
        // length: a 7-day window still looks back up to 12 weeks.
        if (start < h.firstActivityMs) break;
        double pnl = 0;
        for (const auto& t : h.trades)
            if (t.closeMs > start && t.closeMs <= end) pnl += t.pnlUsd;
        weeks.push_back(pnl);
    }
    out.weeksCounted = static_cast<int>(weeks.size());
    if (!weeks.empty())
        out.weeksPositive =
            static_cast<int>(std::count_if(weeks.begin(), weeks.end(), [](double p) { return p > 0; }));
}

}  // namespace

std::string categoryOf(const std::string& coin) {
    const auto* m = market::findMarket(coin);
    return m ? std::string(m->category) : "other";
}

TraderIndicators computeIndicators(const AccountHistory& h, const PeriodWindow& w) {
    TraderIndicators out;
    out.periodDays = w.periodDays;
    // These point into the history's own trades, which must stay unchanged during the computation.
    std::vector<const Trade*> closed, open;
    for (const auto& t : h.trades) {
        // A close exactly at the start belongs to the time before the window, one exactly at the
        // end is inside it. A trade closing later counts as open, and its eventual PnL is not
        // used.
        if (t.closeMs > w.fromMs && t.closeMs <= w.toMs) closed.push_back(&t);
        else if (t.openMs < w.toMs && t.closeMs > w.toMs) open.push_back(&t);
    }
    // The history is ordered by opening, while the equity path needs closing order.
    std::sort(closed.begin(), closed.end(),
              [](const Trade* a, const Trade* b) { return a->closeMs < b->closeMs; });

    out.firstActivityMs = h.firstActivityMs;
    out.historyDays = std::floor(static_cast<double>(w.toMs - h.firstActivityMs) / kDayMs);
    out.trades = static_cast<int>(closed.size());
    out.openTrades = static_cast<int>(open.size());
    int fills = static_cast<int>(open.size());
    // A trade opened before the window contributes only its closing fill, one opened inside
    // contributes both.
    for (const auto* t : closed) fills += t->openMs >= w.fromMs ? 2 : 1;
    out.fills = fills;

    // PnL, return and drawdown follow the realised equity, trade close by trade close.
    double pnl = 0, equity = h.equityBefore, peak = h.equityBefore, worstDrop = 0;
    out.pnlCurve.push_back({w.fromMs, 0});
    for (const auto* t : closed) {
        pnl += t->pnlUsd;
        equity += t->pnlUsd;
        peak = std::max(peak, equity);
        if (peak > 0) worstDrop = std::max(worstDrop, (peak - equity) / peak);
        out.pnlCurve.push_back({t->closeMs, pnl});
    }
    out.pnlUsd = pnl;
    if (h.equityBefore > 0) out.returnPct = (h.equityBefore + pnl) / h.equityBefore - 1;
    out.maxDrawdownPct = worstDrop;
    weekly(h, w, out);

    double wins = 0, losses = 0, volume = 0, longVolume = 0, holding = 0, levSum = 0,
           levMax = 0, riskSum = 0;
    int winCount = 0, lossCount = 0, liquidations = 0;
    std::vector<double> gains;
    std::map<std::string, double> byCoin, byClass;
    for (const auto* t : closed) {
        // A closed trade counts both its sides, at the opening and at the closing price; an open
        // one adds only its opening side further down.
        const double v = t->notional() + t->size * t->closePrice;
        volume += v;
        if (t->isLong) longVolume += v;
        byCoin[t->coin] += v;
        byClass[categoryOf(t->coin)] += v;
        holding += static_cast<double>(t->closeMs - t->openMs);
        levSum += t->leverage();
        levMax = std::max(levMax, t->leverage());
        if (t->liquidated) ++liquidations;
        // A trade closed at exactly zero is neither a win nor a loss, yet it still counts in the
        // divisor of the win rate.
        if (t->pnlUsd > 0) {
            wins += t->pnlUsd;
            ++winCount;
            gains.push_back(t->pnlUsd);
        } else if (t->pnlUsd < 0) {
            losses += -t->pnlUsd;
            ++lossCount;
            if (t->equityAtOpen > 0) riskSum += -t->pnlUsd / t->equityAtOpen;
        }
        // The first trade always sets this, so with winners only it holds the smallest gain, not a
        // loss.
        if (!out.worstTradeUsd || t->pnlUsd < *out.worstTradeUsd) {
            out.worstTradeUsd = t->pnlUsd;
            out.worstTradePct =
                t->equityAtOpen > 0 ? Figure(t->pnlUsd / t->equityAtOpen) : std::nullopt;
        }
    }
    // Saved before open trades are added, because the long volume covers closed trades only and
    // the share must divide like by like.
    const double closedVolume = volume;
    for (const auto* t : open) {
        volume += t->notional();
        byCoin[t->coin] += t->notional();
        byClass[categoryOf(t->coin)] += t->notional();
    }
    out.liquidations = liquidations;
    out.volumeUsd = volume;
    const int n = static_cast<int>(closed.size());
    if (n > 0) {
        out.winRate = static_cast<double>(winCount) / n;
        out.avgLeverage = levSum / n;
        out.maxLeverage = levMax;
        out.avgHoldingMs = holding / n;
        if (closedVolume > 0) out.longShare = longVolume / closedVolume;
    }
    if (winCount > 0 && lossCount > 0) out.winLossRatio = (wins / winCount) / (losses / lossCount);
    if (lossCount > 0) out.riskPerTrade = riskSum / lossCount;
    const double net = wins - losses;
    // Shares of a net gain mean nothing when the net is zero or a loss, so both figures stay empty
    // then. Gains of 40, 30, 20 and 10 without losses net 100: the top three make 0.9, and 40 + 30
    // is the first sum to reach 50, so two trades make half.
    if (net > 0 && !gains.empty()) {
        std::sort(gains.rbegin(), gains.rend());
        const auto top = std::min<std::size_t>(3, gains.size());
        out.top3Share = std::accumulate(gains.begin(), gains.begin() + static_cast<long>(top), 0.0) / net;
        double sum = 0;
        for (std::size_t k = 0; k < gains.size(); ++k) {
            sum += gains[k];
            if (sum >= net / 2) {
                out.tradesForHalfGain = static_cast<int>(k + 1);
                break;
            }
        }
    }
    out.topAssets = shares(byCoin, volume, 3);
    out.assetClasses = shares(byClass, volume, byClass.size());

    // Open positions at the end of the window, valued at their opening price: the public history
    // gives no mark between fills.
    const double equityNow = h.equityBefore + pnl;
    double openNotional = 0;
    for (const auto* t : open) {
        const double lev = equityNow > 0 ? t->notional() / equityNow : 0;
        openNotional += t->notional();
        OpenPosition p{t->coin, t->isLong, t->isLong ? t->size : -t->size, t->notional(), lev,
                       std::nullopt};
        // Leverage is the position against the whole account, not its own margin: 20 000 on an
        // equity of 5000 is 4, a distance of 0.225. Without positive equity the leverage is 0 and
        // the distance stays empty.
        if (lev > 0) p.liquidationDistance = 0.9 / lev;
        out.positions.push_back(p);
        if (p.liquidationDistance &&
            (!out.nearestLiquidationPct || *p.liquidationDistance < *out.nearestLiquidationPct))
            out.nearestLiquidationPct = p.liquidationDistance;
    }
    // Long and short notionals add up here; they do not offset each other.
    out.currentLeverage = equityNow > 0 ? openNotional / equityNow : 0;
    out.notes.push_back(
        "Trader simulé par le moteur local : ses exécutions sont tirées d'une graine, aux prix du "
        "marché simulé.");
    out.notes.push_back("PnL réalisé : une position ouverte ne compte qu'à sa clôture.");
    return out;
}

}  // namespace tavro::traders

/*
 * Turns one account's daily PnL into long-run figures, and those figures into JSON and back.
 * measureLongRun drops the leading days at zero, then works over the same remaining days for the
 * 30-day blocks, the drawdowns, the straightness and the curve. A figure whose condition is not
 * met stays null, so a reader can tell "not measurable" from zero. measuresJson and measuresFrom
 * must agree on the keys; the curve is written by curveJson alone and is not read back.
 */
#include "traders/longrun/longrun_measures.h"

#include <algorithm>
#include <cmath>

#include "traders/figure_json.h"
#include "traders/trader_universe.h"

namespace tavro::traders::longrun {
namespace {

template <class T>
nlohmann::json maybe(const std::optional<T>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json();
}

}  // namespace

// 4 positive blocks of 5 give 0.8; the check on `counted` also keeps the division from zero.
Figure regularity(const std::optional<int>& positive, int counted) {
    if (!positive || counted <= 0) return std::nullopt;
    return static_cast<double>(*positive) / counted;
}

LongRunMeasures measureLongRun(const DailyHistory& h, std::int64_t asOfMs,
                               std::optional<std::string> base, int weeklyAfterDays) {
    LongRunMeasures m;
    m.asOf = asOfMs;
    m.base = std::move(base);
    const int n = static_cast<int>(h.pnl.size());
    int first = 0;
    while (first < n && h.pnl[static_cast<std::size_t>(first)] == 0) ++first;
    // An empty history, or one with zero on each day, has no start: only the read time and the
    // base are filled.
    if (first == n) return m;
    // Capital counts only with one value per day; a list of another length is treated as
    // unpublished, since its days could not be matched to the PnL.
    const bool withCapital = static_cast<int>(h.capital.size()) == n;
    m.since = h.firstDayMs + static_cast<std::int64_t>(first) * kDayMs;
    const int days = n - first;
    m.historyDays = days;
    double total = 0;
    for (int d = first; d < n; ++d) total += h.pnl[static_cast<std::size_t>(d)];
    m.pnlUsd = total;

    // Blocks of 30 days counted backwards from the read; only whole blocks count.
    std::vector<double> blocks;  // newest first
    int positive = 0, earlierPositive = 0, recentPositive = 0;
    // With n = 100 and first = 5 the blocks start at days 70, 40 and 10; days 5 to 9 do not fill a
    // block and are left out.
    for (int end = n; end - kMonthDays >= first; end -= kMonthDays) {
        const int start = end - kMonthDays;
        double s = 0;
        for (int d = start; d < end; ++d) s += h.pnl[static_cast<std::size_t>(d)];
        // With capital, flat means within 0.01% of the money held at the block's start: 5 $ on
        // 50,000 $.
        const double flat =
            withCapital ? 1e-4 * std::max(0.0, h.capital[static_cast<std::size_t>(start)]) : 1.0;
        const bool up = s > flat;
        if (std::abs(s) <= flat) ++m.monthsFlat;
        // The size before the push is the block's rank from the newest, so ranks 0, 1 and 2 are
        // recent and the rest earlier.
        const bool recent = static_cast<int>(blocks.size()) < kRecentMonths;
        if (up) {
            ++positive;
            ++(recent ? recentPositive : earlierPositive);
        }
        ++(recent ? m.recentMonthsCounted : m.earlierMonthsCounted);
        blocks.push_back(s);
    }
    m.monthsCounted = static_cast<int>(blocks.size());
    // Null says there was no whole block, while 0 says that none of the counted ones was positive.
    if (m.monthsCounted > 0) m.monthsPositive = positive;
    if (m.recentMonthsCounted > 0) m.recentMonthsPositive = recentPositive;
    if (m.earlierMonthsCounted > 0) m.earlierMonthsPositive = earlierPositive;
    // Needs 90 whole days, so the sum is not passed off as three months on a shorter history.
    if (days >= kRecentMonths * kMonthDays) {
        double s = 0;
        for (int d = n - kRecentMonths * kMonthDays; d < n; ++d)
            s += h.pnl[static_cast<std::size_t>(d)];
        m.recentPnlUsd = s;
    }
    double blocksSum = 0;
    for (const double b : blocks) blocksSum += b;
    // Needs a second block and a positive sum to compare with. The share can exceed 1 when other
    // blocks lost: 300 and -100 give 300 / 200 = 1.5.
    if (m.monthsCounted >= 2 && blocksSum > 0)
        m.bestMonthShare = *std::max_element(blocks.begin(), blocks.end()) / blocksSum;

    // Drawdowns of the time-weighted return, only for an account that gained over whole blocks.
    if (withCapital && total > 0 && m.monthsCounted > 0) {
        // Chains each day's PnL over its capital: +10% then -20% takes the index to 1.1 and 0.88,
        // a drawdown of 1 - 0.88 / 1.1 = 0.2, kept as a fraction. The peak starts at 1, so a loss
        // from the first day counts.
        double index = 1, peak = 1, deepest = 0;
        int under = 0, longest = 0;
        bool readable = true;
        for (int d = first; d < n; ++d) {
            const double c = h.capital[static_cast<std::size_t>(d)];
            // Written this way to catch NaN too. One such day breaks the chain, so all three
            // drawdown figures stay null.
            if (!(c > 0)) {
                readable = false;
                break;
            }
            // A loss larger than the capital stops the index at 0; below zero, a later day could
            // flip its sign.
            index *= std::max(0.0, 1 + h.pnl[static_cast<std::size_t>(d)] / c);
            if (index >= peak) {
                peak = index;
                under = 0;
            } else {
                ++under;
                longest = std::max(longest, under);
                deepest = std::max(deepest, 1 - index / peak);
            }
        }
        if (readable) {
            m.maxDrawdownPct = deepest;
            m.currentDrawdownPct = 1 - index / peak;
            m.longestUnderwaterDays = longest;
        }
    }

    // R² of the cumulative PnL against a straight line, kept only when that line rises.
    if (days >= kMonthDays) {
        // Sums for a least-squares line, with x the day number from 0 and y the cumulative PnL.
        double sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0, y = 0;
        for (int d = first; d < n; ++d) {
            y += h.pnl[static_cast<std::size_t>(d)];
            const double x = d - first;
            sx += x, sy += y, sxx += x * x, sxy += x * y, syy += y * y;
        }
        const double k = days;
        const double cov = sxy - sx * sy / k, vx = sxx - sx * sx / k, vy = syy - sy * sy / k;
        // A gain on the first day alone leaves the cumulative PnL constant and vy at 0, which has
        // no line to judge. The clamp absorbs rounding just past 1.
        if (cov > 0 && vx > 0 && vy > 0) m.linearity = std::clamp(cov * cov / (vx * vy), 0.0, 1.0);
    }

    double y = 0;
    for (int d = first; d < n; ++d) {
        y += h.pnl[static_cast<std::size_t>(d)];
        const bool last = d == n - 1;
        // Weeks are counted back from the last day, so the newest point is kept: ten days thinned
        // this way leave the last day and the one seven days before it. Each point is stamped at
        // the end of its day.
        if (days <= weeklyAfterDays || (n - 1 - d) % 7 == 0 || last)
            m.curve.emplace_back(h.firstDayMs + static_cast<std::int64_t>(d + 1) * kDayMs, y);
    }
    return m;
}

// Null figures keep their key, which measuresFrom relies on for `since`.
nlohmann::json measuresJson(const LongRunMeasures& m) {
    return {{"asOf", m.asOf},
            {"since", maybe(m.since)},
            {"historyDays", maybe(m.historyDays)},
            {"pnlUsd", maybe(m.pnlUsd)},
            {"monthsCounted", m.monthsCounted},
            {"monthsPositive", maybe(m.monthsPositive)},
            {"monthsFlat", m.monthsFlat},
            {"earlierMonthsCounted", m.earlierMonthsCounted},
            {"earlierMonthsPositive", maybe(m.earlierMonthsPositive)},
            {"recentMonthsCounted", m.recentMonthsCounted},
            {"recentMonthsPositive", maybe(m.recentMonthsPositive)},
            {"recentPnlUsd", maybe(m.recentPnlUsd)},
            {"bestMonthShare", maybe(m.bestMonthShare)},
            {"maxDrawdownPct", maybe(m.maxDrawdownPct)},
            {"currentDrawdownPct", maybe(m.currentDrawdownPct)},
            {"longestUnderwaterDays", maybe(m.longestUnderwaterDays)},
            {"linearity", maybe(m.linearity)},
            {"base", maybe(m.base)}};
}

nlohmann::json curveJson(const LongRunMeasures& m, const std::vector<std::string>& notes) {
    auto j = measuresJson(m);
    auto curve = nlohmann::json::array();
    for (const auto& [t, v] : m.curve) curve.push_back({t, v});
    j["curve"] = std::move(curve);
    j["notes"] = notes;
    return j;
}

// asOf and since must be present, or at() throws; the block counters fall back to 0 when absent.
LongRunMeasures measuresFrom(const nlohmann::json& j) {
    LongRunMeasures m;
    m.asOf = j.at("asOf").get<std::int64_t>();
    if (!j.at("since").is_null()) m.since = j.at("since").get<std::int64_t>();
    m.historyDays = number(j, "historyDays");
    m.pnlUsd = number(j, "pnlUsd");
    m.monthsCounted = j.value("monthsCounted", 0);
    m.monthsPositive = count(j, "monthsPositive");
    m.monthsFlat = j.value("monthsFlat", 0);
    m.earlierMonthsCounted = j.value("earlierMonthsCounted", 0);
    m.earlierMonthsPositive = count(j, "earlierMonthsPositive");
    m.recentMonthsCounted = j.value("recentMonthsCounted", 0);
    m.recentMonthsPositive = count(j, "recentMonthsPositive");
    m.recentPnlUsd = number(j, "recentPnlUsd");
    m.bestMonthShare = number(j, "bestMonthShare");
    m.maxDrawdownPct = number(j, "maxDrawdownPct");
    m.currentDrawdownPct = number(j, "currentDrawdownPct");
    m.longestUnderwaterDays = number(j, "longestUnderwaterDays");
    m.linearity = number(j, "linearity");
    if (const auto b = j.find("base"); b != j.end() && b->is_string())
        m.base = b->get<std::string>();
    return m;
}

}  // namespace tavro::traders::longrun

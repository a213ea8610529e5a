/*
 * Measures how well a trader's orders could be copied in proportion to a smaller or larger
 * capital. summariseOrders does the heavy work once, sorting the orders and accumulating their
 * volumes; measureCopy then answers for a given capital and leverage limit with two binary
 * searches. The JSON pair stores a summary and restores it, and the sorted order of its lists has
 * to survive that trip.
 */
#include "traders/copy_measures.h"

#include <algorithm>
#include <cmath>

#include "market/market_directory.h"

namespace tavro::traders {
namespace {

// A coin the directory does not know counts as not isolated.
bool isolatedOnly(const std::string& coin) {
    const auto* m = market::findMarket(coin);
    return m && m->deployer != "Hyperliquid";
}

// A null becomes an empty figure, but a missing key throws, so a summary must carry each figure's
// key even when it has no value.
Figure optionalNumber(const nlohmann::json& j, const char* key) {
    const auto& v = j.at(key);
    return v.is_null() ? Figure() : Figure(v.get<double>());
}

nlohmann::json figureJson(const Figure& f) { return f ? nlohmann::json(*f) : nlohmann::json(); }

}  // namespace

// A closed trade contributes two orders, its opening and its closing, while a trade still open
// contributes its opening alone.
CopySummary summariseOrders(const std::vector<const Trade*>& closed,
                            const std::vector<const Trade*>& opened, int periodDays,
                            bool historyComplete, Figure avgLeverage) {
    CopySummary s;
    s.historyComplete = historyComplete;
    std::vector<std::pair<double, double>> opens;  // ratio, volume
    double isolated = 0, maker = 0;
    auto order = [&](const Trade& t, bool closing) {
        // An opening is valued at the trade's notional and a closing at its closing price, so the
        // two sides of one trade can differ in volume.
        const double volume = closing ? t.size * t.closePrice : t.notional();
        s.totalVolume += volume;
        if (isolatedOnly(t.coin)) isolated += volume;
        if (closing ? t.closeMaker : t.openMaker) maker += volume;
        if (closing) {
            s.closeVolume += volume;
            // A closing leaves none of the position, so it enters the list as zero leverage and
            // still counts in the share computed by measureCopy.
            s.leverageAfter.push_back(0);
        } else {
            // Without positive equity the ratio is set to 0, which puts the order below any
            // positive threshold: its volume stays in the total but is not counted as copied.
            opens.push_back({t.equityAtOpen > 0 ? t.notional() / t.equityAtOpen : 0, volume});
            s.leverageAfter.push_back(t.leverage());
        }
        ++s.orders;
    };
    std::vector<double> holdings;
    for (const auto* t : closed) {
        order(*t, false);
        order(*t, true);
        holdings.push_back(static_cast<double>(t->closeMs - t->openMs));
    }
    for (const auto* t : opened) order(*t, false);
    std::sort(opens.begin(), opens.end());
    s.openRatios.resize(opens.size());
    s.openVolumeAbove.resize(opens.size());
    double above = 0;
    // Walks from the largest ratio down, summing volumes. Ratios 0.01, 0.05 and 0.2 with volumes
    // 100, 300 and 50 give 450, 350 and 50. Testing k before decrementing it lets the unsigned
    // index reach 0 without wrapping.
    for (std::size_t k = opens.size(); k-- > 0;) {
        above += opens[k].second;
        s.openRatios[k] = opens[k].first;
        s.openVolumeAbove[k] = above;
    }
    std::sort(s.leverageAfter.begin(), s.leverageAfter.end());
    if (s.totalVolume > 0) {
        s.isolatedShare = isolated / s.totalVolume;
        s.makerShare = maker / s.totalVolume;
    }
    if (!holdings.empty()) {
        std::sort(holdings.begin(), holdings.end());
        // With an even count the median is the mean of the two middle values: for four holdings,
        // those at index 1 and 2.
        const auto m = holdings.size() / 2;
        s.medianHoldingMs =
            holdings.size() % 2 ? holdings[m] : (holdings[m - 1] + holdings[m]) / 2;
    }
    // Two taker fees per closed trade, scaled by the average leverage and by the trades closed per
    // 30 days. Leverage 2 with 15 trades over 30 days gives 2 × 0.00045 × 2 × 15 = 0.027, or 2.7 %
    // of the capital a month.
    if (avgLeverage && periodDays > 0)
        s.copyCostMonthly = 2 * kTakerFeeRate * *avgLeverage *
                            (static_cast<double>(closed.size()) / periodDays * 30);
    return s;
}

// With an incomplete history only the two inputs and the flag are filled in; the other figures
// stay empty rather than being computed from part of the orders.
CopyMeasures measureCopy(const CopySummary& s, double capital, double maxLeverage) {
    CopyMeasures m;
    m.capital = capital;
    m.maxLeverage = maxLeverage;
    m.historyComplete = s.historyComplete;
    if (!s.historyComplete) return m;
    m.orders = s.orders;
    if (s.totalVolume > 0) {
        // An opening order is sent when its copy, the same share of the capital, reaches the
        // smallest order; a closing is always sent.
        const double minRatio = kSmallestOrderUsd / capital;
        // Finds the first ratio at or above the threshold, so an order that lands exactly on the
        // smallest size is sent. A capital of 200 needs 10 / 200 = 0.05; with volumes above of
        // 450, 350 and 50 for ratios 0.01, 0.05 and 0.2, 350 is sent. Adding a close volume of 400
        // out of 850 in total gives about 0.88.
        const auto it = std::lower_bound(s.openRatios.begin(), s.openRatios.end(), minRatio);
        const double sent =
            it == s.openRatios.end() ? 0 : s.openVolumeAbove[static_cast<std::size_t>(it - s.openRatios.begin())];
        m.copiableVolume = (sent + s.closeVolume) / s.totalVolume;
    }
    if (!s.leverageAfter.empty()) {
        // Leverage equal to the limit is not above it. For 0, 0, 2 and 5 with a limit of 2, one
        // order in four exceeds it, giving 0.25.
        const auto it = std::upper_bound(s.leverageAfter.begin(), s.leverageAfter.end(), maxLeverage);
        m.aboveLeverage = static_cast<double>(s.leverageAfter.end() - it) /
                          static_cast<double>(s.leverageAfter.size());
    }
    m.isolatedShare = s.isolatedShare;
    m.makerShare = s.makerShare;
    m.medianHoldingMs = s.medianHoldingMs;
    m.copyCostMonthly = s.copyCostMonthly;
    return m;
}

// Empty figures are written as null so that their keys remain present for copySummaryFrom, which
// requires them.
nlohmann::json copySummaryJson(const CopySummary& s) {
    return {{"historyComplete", s.historyComplete}, {"orders", s.orders},
            {"openRatios", s.openRatios},           {"openVolumeAbove", s.openVolumeAbove},
            {"closeVolume", s.closeVolume},         {"totalVolume", s.totalVolume},
            {"leverageAfter", s.leverageAfter},     {"isolatedShare", figureJson(s.isolatedShare)},
            {"makerShare", figureJson(s.makerShare)},
            {"medianHoldingMs", figureJson(s.medianHoldingMs)},
            {"copyCostMonthly", figureJson(s.copyCostMonthly)}};
}

// The lists are taken as stored, without sorting or comparing lengths. measureCopy relies on
// ascending ratios and leverages, and on one volume per ratio.
CopySummary copySummaryFrom(const nlohmann::json& j) {
    CopySummary s;
    s.historyComplete = j.at("historyComplete").get<bool>();
    s.orders = j.at("orders").get<int>();
    s.openRatios = j.at("openRatios").get<std::vector<double>>();
    s.openVolumeAbove = j.at("openVolumeAbove").get<std::vector<double>>();
    s.closeVolume = j.at("closeVolume").get<double>();
    s.totalVolume = j.at("totalVolume").get<double>();
    s.leverageAfter = j.at("leverageAfter").get<std::vector<double>>();
    s.isolatedShare = optionalNumber(j, "isolatedShare");
    s.makerShare = optionalNumber(j, "makerShare");
    s.medianHoldingMs = optionalNumber(j, "medianHoldingMs");
    s.copyCostMonthly = optionalNumber(j, "copyCostMonthly");
    return s;
}

}  // namespace tavro::traders

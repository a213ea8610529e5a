/*
 * Converts trader records to JSON and reads part of them back. The encoders write every key, with
 * null for an empty figure, so the shape does not depend on the trader. The two readers at the end
 * rebuild only what the alert rules and the written summary use. Key names are repeated as plain
 * strings on both sides, so renaming one means changing its encoder and its reader together.
 */
#include "traders/trader_records.h"

#include "traders/figure_json.h"

namespace tavro::traders {
namespace {

template <class T>
nlohmann::json maybe(const std::optional<T>& v) {
    return v ? nlohmann::json(*v) : nlohmann::json();
}

// The caller names the key, "coin" or "category", so one helper serves both lists. Starting from
// an explicit array makes an empty list encode as [] and not null.
nlohmann::json sharesJson(const std::vector<AssetShare>& list, const char* key) {
    auto out = nlohmann::json::array();
    for (const auto& s : list) out.push_back({{key, s.key}, {"share", s.share}});
    return out;
}

}  // namespace

nlohmann::json figureJson(const Figure& f) { return maybe(f); }

// Open positions are not part of this object, even when full; positionJson encodes them one at a
// time.
nlohmann::json indicatorsJson(const TraderIndicators& x, bool full) {
    nlohmann::json j = {
        {"periodDays", x.periodDays},
        {"pnlUsd", maybe(x.pnlUsd)},
        {"returnPct", maybe(x.returnPct)},
        {"weeksPositive", maybe(x.weeksPositive)},
        {"weeksCounted", x.weeksCounted},
        {"top3Share", maybe(x.top3Share)},
        {"tradesForHalfGain", maybe(x.tradesForHalfGain)},
        {"winRate", maybe(x.winRate)},
        {"winLossRatio", maybe(x.winLossRatio)},
        {"maxDrawdownPct", maybe(x.maxDrawdownPct)},
        {"avgLeverage", maybe(x.avgLeverage)},
        {"maxLeverage", maybe(x.maxLeverage)},
        {"worstTradeUsd", maybe(x.worstTradeUsd)},
        {"worstTradePct", maybe(x.worstTradePct)},
        {"currentLeverage", maybe(x.currentLeverage)},
        {"nearestLiquidationPct", maybe(x.nearestLiquidationPct)},
        {"liquidations", maybe(x.liquidations)},
        {"trades", maybe(x.trades)},
        {"openTrades", maybe(x.openTrades)},
        {"fills", maybe(x.fills)},
        {"avgHoldingMs", maybe(x.avgHoldingMs)},
        {"longShare", maybe(x.longShare)},
        {"topAssets", sharesJson(x.topAssets, "coin")},
        {"firstActivityMs", maybe(x.firstActivityMs)},
        {"historyDays", maybe(x.historyDays)},
        {"volumeUsd", maybe(x.volumeUsd)},
        {"notes", x.notes},
        {"riskPerTrade", maybe(x.riskPerTrade)},
        {"assetClasses", sharesJson(x.assetClasses, "category")},
    };
    if (full) {
        auto curve = nlohmann::json::array();
        // The pair starts with a number, so the library builds a two-element array [time, PnL] and
        // not an object.
        for (const auto& [t, v] : x.pnlCurve) curve.push_back({t, v});
        j["pnlCurve"] = std::move(curve);
    }
    return j;
}

nlohmann::json alertJson(const RiskAlert& a) {
    return {{"kind", a.kind},   {"impact", a.impact},         {"label", a.label},
            {"detail", a.detail}, {"value", maybe(a.value)}, {"threshold", maybe(a.threshold)}};
}

// Direction is given twice, by the side and by the sign of the size, while the value stays
// unsigned.
nlohmann::json positionJson(const OpenPosition& p) {
    return {{"coin", p.coin},         {"side", p.isLong ? "long" : "short"},
            {"size", p.size},         {"value", p.value},
            {"leverage", p.leverage}, {"liquidationDistance", maybe(p.liquidationDistance)}};
}

nlohmann::json copyMeasuresJson(const CopyMeasures& m) {
    return {{"capital", m.capital},
            {"maxLeverage", m.maxLeverage},
            {"historyComplete", m.historyComplete},
            {"orders", maybe(m.orders)},
            {"copiableVolume", maybe(m.copiableVolume)},
            {"aboveLeverage", maybe(m.aboveLeverage)},
            {"isolatedShare", maybe(m.isolatedShare)},
            {"makerShare", maybe(m.makerShare)},
            {"medianHoldingMs", maybe(m.medianHoldingMs)},
            {"copyCostMonthly", maybe(m.copyCostMonthly)}};
}

}  // namespace tavro::traders

namespace tavro::traders {

// Figures not listed here keep their defaults, so encoding the result again would lose them. Every
// figure riskAlerts and writeFiche read is covered; a new one used there must be added here, or
// its sentence will silently disappear.
TraderIndicators indicatorsFrom(const nlohmann::json& j) {
    TraderIndicators x;
    // The default applies only when the key is absent; a null under it makes the library throw.
    x.periodDays = j.value("periodDays", 0);
    x.pnlUsd = number(j, "pnlUsd");
    x.returnPct = number(j, "returnPct");
    x.weeksPositive = count(j, "weeksPositive");
    x.weeksCounted = j.value("weeksCounted", 0);
    x.top3Share = number(j, "top3Share");
    x.winRate = number(j, "winRate");
    x.maxDrawdownPct = number(j, "maxDrawdownPct");
    x.avgLeverage = number(j, "avgLeverage");
    x.maxLeverage = number(j, "maxLeverage");
    x.currentLeverage = number(j, "currentLeverage");
    x.nearestLiquidationPct = number(j, "nearestLiquidationPct");
    x.trades = count(j, "trades");
    x.fills = count(j, "fills");
    x.liquidations = count(j, "liquidations");
    x.riskPerTrade = number(j, "riskPerTrade");
    return x;
}

std::vector<RiskAlert> alertsFrom(const nlohmann::json& j) {
    std::vector<RiskAlert> out;
    // Order is kept as stored. A missing kind, impact, label or detail throws, and a null document
    // yields no alerts. The values fill RiskAlert by position, so they must follow the order of
    // its fields.
    for (const auto& a : j)
        out.push_back({a.at("kind").get<std::string>(), a.at("impact").get<double>(),
                       a.at("label").get<std::string>(), a.at("detail").get<std::string>(),
                       number(a, "value"), number(a, "threshold")});
    return out;
}

}  // namespace tavro::traders

#include "market/market_records.h"

#include "decimal/decimal.h"
#include "market/funding.h"

namespace tavro::market {

nlohmann::json marketEntry(const MarketSpec& m, double volume24hUsd) {
  return {{"coin", m.coin},         {"name", m.name},         {"category", m.category},
          {"detail", m.detail},     {"deployer", m.deployer}, {"volume24hUsd", volume24hUsd}};
}

nlohmann::json candlesRecord(const MarketSpec& m, const Interval& interval, const std::vector<Candle>& list) {
  auto t = nlohmann::json::array(), o = t, h = t, l = t, c = t, v = t;
  const auto price = [&](std::int64_t ticks) { return decimal::Decimal(ticks, m.priceDecimals).text(); };
  for (const auto& k : list) {
    t.push_back(k.t);
    o.push_back(price(k.open));
    h.push_back(price(k.high));
    l.push_back(price(k.low));
    c.push_back(price(k.close));
    v.push_back(decimal::Decimal(k.volume, m.sizeDecimals).text());
  }
  return {{"coin", m.coin},
          {"interval", interval.name},
          {"intervalMs", interval.ms},
          {"candles", {{"t", t}, {"o", o}, {"h", h}, {"l", l}, {"c", c}, {"v", v}}}};
}

nlohmann::json fundingRecord(const MarketSpec& m, std::int64_t lastHourMs, int limit) {
  auto t = nlohmann::json::array(), rate = t;
  for (std::int64_t hour = lastHourMs - (limit - 1) * std::int64_t{3'600'000}; hour <= lastHourMs; hour += 3'600'000) {
    if (hour < m.listedMs || (m.delistedMs && hour >= *m.delistedMs)) continue;
    t.push_back(hour);
    rate.push_back(fundingRate(m, hour).text());
  }
  return {{"coin", m.coin}, {"funding", {{"t", t}, {"rate", rate}}}};
}

}  // namespace tavro::market

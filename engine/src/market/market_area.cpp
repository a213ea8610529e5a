#include "market/market_area.h"

#include <charconv>
#include <cmath>
#include <mutex>

#include "app/areas.h"
#include "http/error.h"
#include "market/candle_series.h"
#include "market/market_directory.h"
#include "market/market_records.h"

namespace tavro::market {

namespace {

constexpr int kDefaultLimit = 500;
constexpr int kMaxLimit = 5000;
constexpr std::int64_t kHourMs = 3'600'000;

// Volumes of the last 24 hours in dollars, for the directory; recomputed once a minute.
class VolumeCache {
 public:
  double of(const MarketSpec& m, std::int64_t nowMs) {
    std::lock_guard lock(mutex_);
    const auto minute = nowMs / 60'000;
    if (minute != minute_) {
      values_.clear();
      minute_ = minute;
    }
    for (const auto& [coin, v] : values_)
      if (coin == m.coin) return v;
    const auto hourly = candles(m, *parseInterval("1h"), nowMs, 24);
    double usd = 0;
    for (const auto& c : hourly) usd += static_cast<double>(c.volume) * static_cast<double>(c.close);
    usd /= std::pow(10.0, m.sizeDecimals + m.priceDecimals);
    values_.emplace_back(m.coin, std::round(usd));
    return values_.back().second;
  }

 private:
  std::mutex mutex_;
  std::int64_t minute_ = -1;
  std::vector<std::pair<std::string_view, double>> values_;
};

const MarketSpec& coinParam(const http::Request& req) {
  const auto coin = req.query("coin");
  if (!coin || coin->empty()) throw http::HttpError(422, "Marché manquant.", {{"coin", "Indique un marché."}});
  if (!validCoin(*coin)) throw http::HttpError(422, "Code de marché invalide.", {{"coin", "Code de marché invalide."}});
  const auto* m = findMarket(*coin);
  if (!m) throw http::HttpError(404, "Marché inconnu : " + *coin + ".");
  return *m;
}

int limitParam(const http::Request& req, int fallback) {
  const auto text = req.query("limit");
  if (!text) return fallback;
  int limit = 0;
  auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), limit);
  if (ec != std::errc() || p != text->data() + text->size() || limit < 1 || limit > kMaxLimit)
    throw http::HttpError(422, "Nombre de bougies invalide.",
                          {{"limit", "Un nombre entier de 1 à " + std::to_string(kMaxLimit) + "."}});
  return limit;
}

std::int64_t endParam(const http::Request& req, std::int64_t now) {
  const auto text = req.query("endMs");
  if (!text) return now;
  std::int64_t end = 0;
  auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), end);
  if (ec != std::errc() || p != text->data() + text->size() || end < 0)
    throw http::HttpError(422, "Fin de période invalide.", {{"endMs", "Un instant en millisecondes."}});
  // Nothing after now: the simulated future is not shown.
  return std::min(end, now);
}

}  // namespace

void install(app::Areas& areas) {
  const auto& clock = areas.clock;
  const http::RouteOptions options{.access = http::Access::signedIn};
  auto volumes = std::make_shared<VolumeCache>();

  areas.router.get("/api/markets", options, [&clock, volumes](const http::Request&) {
    const auto now = clock.nowMs();
    auto directory = nlohmann::json::array();
    auto codes = nlohmann::json::array();
    for (const auto& m : allMarkets()) {
      if (!listedAt(m, now)) continue;
      directory.push_back(marketEntry(m, volumes->of(m, now)));
      codes.push_back(m.coin);
    }
    return http::Response::json({{"directory", directory}, {"markets", codes}});
  });

  areas.router.get("/api/candles", options, [&clock](const http::Request& req) {
    const auto& m = coinParam(req);
    const auto name = req.query("interval").value_or("");
    const auto interval = parseInterval(name);
    if (!interval) throw http::HttpError(422, "Intervalle inconnu.", {{"interval", "Un intervalle de 1m à 1d."}});
    const auto limit = limitParam(req, kDefaultLimit);
    const auto end = endParam(req, clock.nowMs());
    return http::Response::json(candlesRecord(m, *interval, candles(m, *interval, end, limit)));
  });

  areas.router.get("/api/funding", options, [&clock](const http::Request& req) {
    const auto& m = coinParam(req);
    const auto limit = limitParam(req, 24);
    const auto end = endParam(req, clock.nowMs());
    // The last hour that has begun by `end`.
    return http::Response::json(fundingRecord(m, end / kHourMs * kHourMs, limit));
  });
}

}  // namespace tavro::market

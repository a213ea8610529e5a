/*
 * Serves the market list, candles and funding rates as JSON to signed-in users. Each handler turns
 * its query parameters into checked values first, and the helpers that do so throw HttpError, so
 * nothing is computed for a bad request. The time comes from the shared clock and bounds the
 * period asked for. The market list takes no parameters and is cached per minute, while candles
 * and funding are worked out on each request.
 */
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

// Volume and close are integers in their smallest units, so the sum is scaled once at the end. BTC
// has 5 size and 1 price decimals, so its sum is divided by 10^6, then rounded to a whole dollar.
double volume24hUsd(const MarketSpec& m, std::int64_t nowMs) {
    double usd = 0;
    for (const auto& c : candles(m, *parseInterval("1h"), nowMs, 24))
        usd += static_cast<double>(c.volume) * static_cast<double>(c.close);
    return std::round(usd / std::pow(10.0, m.sizeDecimals + m.priceDecimals));
}

// The directory answer changes with the listed markets and their 24-hour volumes only, so it is
// encoded once a minute and shared by every request of that minute.
class DirectoryAnswer {
  public:
    std::shared_ptr<const std::string> at(std::int64_t nowMs) {
        const auto minute = nowMs / 60'000;
        // The lock stays held during the rebuild, so requests arriving together in a new minute
        // wait for one computation instead of each repeating it.
        std::lock_guard lock(mutex_);
        if (!body_ || minute != minute_) {
            auto directory = nlohmann::json::array();
            auto codes = nlohmann::json::array();
            for (const auto& m : allMarkets()) {
                if (!listedAt(m, nowMs)) continue;
                directory.push_back(marketEntry(m, volume24hUsd(m, nowMs)));
                codes.push_back(m.coin);
            }
            // A new string replaces the pointer and the old text is left untouched, so a caller
            // still holding last minute's answer can go on reading it.
            body_ = std::make_shared<const std::string>(
                nlohmann::json{{"directory", directory}, {"markets", codes}}.dump());
            minute_ = minute;
        }
        return body_;
    }

  private:
    std::mutex mutex_;
    std::int64_t minute_ = 0;
    std::shared_ptr<const std::string> body_;
};

const MarketSpec& coinParam(const http::Request& req) {
    const auto coin = req.query("coin");
    if (!coin || coin->empty())
        throw http::HttpError(422, "Marché manquant.", {{"coin", "Indique un marché."}});
    // The shape is checked before the lookup, so the 404 message only repeats letters, digits and
    // at most one colon.
    if (!validCoin(*coin))
        throw http::HttpError(422, "Code de marché invalide.",
                              {{"coin", "Code de marché invalide."}});
    const auto* m = findMarket(*coin);
    if (!m) throw http::HttpError(404, "Marché inconnu : " + *coin + ".");
    // The reference points into the static market table, so it outlives the request.
    return *m;
}

int limitParam(const http::Request& req, int fallback) {
    const auto text = req.query("limit");
    if (!text) return fallback;
    int limit = 0;
    auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), limit);
    // The parse must consume the whole text: "50x" stops early and is refused, as are 0 and 5001.
    if (ec != std::errc() || p != text->data() + text->size() || limit < 1 || limit > kMaxLimit)
        throw http::HttpError(
            422, "Nombre de bougies invalide.",
            {{"limit", "Un nombre entier de 1 à " + std::to_string(kMaxLimit) + "."}});
    return limit;
}

std::int64_t endParam(const http::Request& req, std::int64_t now) {
    const auto text = req.query("endMs");
    if (!text) return now;
    std::int64_t end = 0;
    auto [p, ec] = std::from_chars(text->data(), text->data() + text->size(), end);
    if (ec != std::errc() || p != text->data() + text->size() || end < 0)
        throw http::HttpError(422, "Fin de période invalide.",
                              {{"endMs", "Un instant en millisecondes."}});
    // Nothing after now: the simulated future is not shown.
    return std::min(end, now);
}

}  // namespace

void install(app::Areas& areas) {
    const auto& clock = areas.clock;
    const http::RouteOptions options{.access = http::Access::signedIn};
    // The handlers capture the clock and this object by reference, so both must live as long as
    // the router can call them.
    auto& directory = areas.own<DirectoryAnswer>();

    areas.router.get("/api/markets", options, [&clock, &directory](const http::Request&) {
        return http::Response::raw(*directory.at(clock.nowMs()), "application/json; charset=utf-8");
    });

    areas.router.get("/api/candles", options, [&clock](const http::Request& req) {
        const auto& m = coinParam(req);
        const auto name = req.query("interval").value_or("");
        const auto interval = parseInterval(name);
        if (!interval)
            throw http::HttpError(422, "Intervalle inconnu.",
                                  {{"interval", "Un intervalle de 1m à 1d."}});
        const auto limit = limitParam(req, kDefaultLimit);
        const auto end = endParam(req, clock.nowMs());
        return http::Response::raw(candlesRecord(m, *interval, candles(m, *interval, end, limit)),
                                   "application/json; charset=utf-8");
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

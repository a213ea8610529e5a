/*
 * Registers the HTTP routes of ghost backtests and hooks their worker and the erasure of a user's
 * runs into the application. The launch route checks the wallet, stores a run and wakes the queue,
 * then answers without waiting for the replay, which the worker does in the background. The other
 * routes read or delete stored runs, passing the requesting user's id to the store along with the
 * run's id. The chart route joins the trades stored with a run to candles read at the time of the
 * request.
 */
#include "traders/ghost/ghost_area.h"

#include <cctype>

#include "http/error.h"
#include "market/market_directory.h"
#include "strategies/runs/candle_history.h"
#include "traders/ghost/ghost_job.h"
#include "traders/ghost/ghost_store.h"

namespace tavro::traders::ghost {
namespace {

using nlohmann::json;

constexpr const char* kBadAddress = "Adresse de wallet invalide.";
constexpr const char* kUnknownRun = "Ce backtest fantôme n'existe pas.";

// Accepts 0x or 0X followed by 40 hexadecimal digits and returns it in lower case, so the same
// wallet typed in different letter cases gives one string. Anything else gives nullopt.
std::optional<std::string> walletOf(const std::string& s) {
    if (s.size() != 42 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
    std::string out = "0x";
    for (std::size_t i = 2; i < s.size(); ++i) {
        // The character functions take an unsigned char value; a negative char from a non-ASCII
        // byte would be undefined behaviour.
        const auto c = static_cast<unsigned char>(s[i]);
        if (!std::isxdigit(c)) return std::nullopt;
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

// A valid id is exactly 12 lower-case hexadecimal digits. A malformed one gets the same 404 as an
// unknown run, before the store is asked.
std::string runId(const http::Request& req) {
    const auto id = std::string(req.param("id"));
    const bool ok = id.size() == 12 && std::all_of(id.begin(), id.end(), [](char c) {
                        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                    });
    if (!ok) throw http::HttpError(404, kUnknownRun);
    return id;
}

// The chart's candles: hourly up to three months, four-hourly beyond, so a chart holds a few
// thousand candles at most.
json candlesJson(const market::MarketSpec& m, std::int64_t startMs, std::int64_t endMs,
                 std::string& interval) {
    // The limit is 91 days so that a 90-day period stays hourly, with about 2160 candles; 180 days
    // at four hours gives about 1080.
    const bool longPeriod = endMs - startMs > 91 * kDayMs;
    interval = longPeriod ? "4h" : "1h";
    const auto ms = longPeriod ? 4 * kHourMs : kHourMs;
    // Rounds down to a candle boundary, so the first candle may begin before the period: a 10:00
    // UTC start on four-hour candles reads from 08:00.
    const auto from = startMs / ms * ms;
    const auto h = rules::runs::readHistory(m, interval, ms, from, from, endMs, {});
    const auto& b = h.bars;
    // The arrays are parallel: position i in each one belongs to the candle at t[i].
    json o = json::array(), hi = json::array(), lo = json::array(), c = json::array();
    for (std::size_t i = 0; i < b.size(); ++i) {
        o.push_back(b.open[i]);
        hi.push_back(b.high[i]);
        lo.push_back(b.low[i]);
        c.push_back(b.close[i]);
    }
    return {{"t", b.t}, {"o", o}, {"h", hi}, {"l", lo}, {"c", c}};
}

}  // namespace

void install(app::Areas& a, const TraderUniverse& universe) {
    auto& store = a.store;
    const auto& clock = a.clock;
    auto& r = a.router;
    // The routes and the worker keep a reference to the queue after install returns, so the
    // application owns it rather than this function.
    auto& queue = a.own<GhostQueue>(store, clock, universe);
    const http::RouteOptions small{.maxBody = 16 * 1024};

    r.post("/api/copy/ghost/runs", small, [&store, &clock, &queue](const http::Request& req) {
        const auto body = req.object();
        const auto field = body.find("address");
        // A missing or non-text address takes the same path as a malformed one and ends in the 422
        // below, not in a JSON type error.
        const auto address =
            field != body.end() && field->is_string() ? walletOf(field->get<std::string>()) : std::nullopt;
        if (!address) throw http::HttpError(422, kBadAddress, {{"address", kBadAddress}});
        const auto settings = settingsFrom(body);
        const auto& user = req.user().value;
        const auto id = launchRun(store, user, *address, settings, clock.nowMs());
        // The wake comes after the run is stored; sent earlier, it could be used up on an empty
        // queue and leave the run waiting for the worker's next timed look.
        queue.wake();
        return http::Response::json({{"run", runJson(store, user, id)}});
    });

    r.get("/api/copy/ghost/runs", {}, [&store](const http::Request& req) {
        // Without the query parameter the address stays empty and no wallet is passed to the
        // listing. A malformed address is refused rather than answered with an empty list.
        std::optional<std::string> address;
        if (const auto q = req.query("address")) {
            address = walletOf(*q);
            if (!address) throw http::HttpError(422, kBadAddress, {{"address", kBadAddress}});
        }
        return http::Response::json({{"runs", listJson(store, req.user().value, address)}});
    });

    r.get("/api/copy/ghost/runs/{id:key}", {}, [&store](const http::Request& req) {
        auto run = runJson(store, req.user().value, runId(req));
        // A null document means the store has no such run to show this user, which becomes a 404.
        if (run.is_null()) throw http::HttpError(404, kUnknownRun);
        return http::Response::json({{"run", std::move(run)}});
    });

    r.post("/api/copy/ghost/runs/{id:key}/delete", {.maxBody = 1024}, [&store](const http::Request& req) {
        // An active run is refused with a 409, so a run being carried out is not removed under the
        // worker.
        switch (deleteRun(store, req.user().value, runId(req))) {
            case Deletion::unknown: throw http::HttpError(404, kUnknownRun);
            case Deletion::active:
                throw http::HttpError(409, "Ce backtest fantôme tourne encore : attends qu'il finisse pour le supprimer.");
            case Deletion::deleted: break;
        }
        return http::Response::json({{"deleted", true}});
    });

    r.get("/api/copy/ghost/runs/{id:key}/chart", {}, [&store](const http::Request& req) {
        const auto source = chartSource(store, req.user().value, runId(req));
        if (!source) throw http::HttpError(404, kUnknownRun);
        if (source->state != "done" || source->result.is_null())
            throw http::HttpError(409, "Ce backtest fantôme n'a pas encore de résultat.");
        const auto coin = req.query("coin").value_or("");
        // Only the markets this run read: a coin from elsewhere never reaches the market.
        const auto& markets = source->result.at("history").at("markets");
        const bool own = std::any_of(markets.begin(), markets.end(),
                                     [&](const json& c) { return c.get<std::string>() == coin; });
        // A coin that belongs to the run but is no longer found in the market directory gets the
        // same 422 as a foreign one.
        const auto* m = own ? market::findMarket(coin) : nullptr;
        if (!m)
            throw http::HttpError(422, "Ce marché n'est pas dans ce backtest fantôme.",
                                  {{"coin", "Marché hors de ce backtest."}});
        const auto& period = source->result.at("period");
        std::string interval;
        auto candles = candlesJson(*m, period.at("start").get<std::int64_t>(),
                                   period.at("end").get<std::int64_t>(), interval);
        // A market of the run without stored trades still gets its candles, with two empty trade
        // lists.
        const auto trades = source->chart.value(coin, json::object());
        return http::Response::json({{"coin", coin},
                                     {"interval", interval},
                                     {"candles", std::move(candles)},
                                     {"copyTrades", trades.value("copyTrades", json::array())},
                                     {"traderTrades", trades.value("traderTrades", json::array())}});
    });

    a.workers.push_back([&queue](std::stop_token stop) { queue.work(stop); });
    a.userErased.push_back([&store](const std::string& userId) { eraseUser(store, userId); });
}

}  // namespace tavro::traders::ghost

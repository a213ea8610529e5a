/*
 * Keeps one market list per user, stored as a JSON array of codes in daily_watchlists.
 * saveWatchlist walks the submitted codes against the list loadWatchlist returns, collects an
 * issue for each refused place and writes only when there is none, so a save replaces the whole
 * list or changes nothing. categoryOf picks the counter each code falls under.
 */
#include "daily/watchlist.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>

#include "market/market_directory.h"

namespace tavro::daily {

const std::vector<std::string>& defaultCoins() {
    static const std::vector<std::string> list = {
        "BTC",        "ETH",      "SOL",        "HYPE",   "xyz:TSLA", "xyz:NVDA",
        "xyz:XYZ100", "xyz:GOLD", "xyz:SILVER", "xyz:CL", "xyz:EUR"};
    return list;
}

std::string categoryOf(const std::string& coin) {
    if (const auto* m = market::findMarket(coin)) return std::string(m->category);
    return coin.find(':') == std::string::npos ? "crypto" : "other";
}

std::vector<std::string> loadWatchlist(store::Store& store, const std::string& userId) {
    auto stored = store.read([&](store::Connection& c) -> std::optional<std::string> {
        auto q = c.prepare("SELECT coins FROM daily_watchlists WHERE user_id = ?");
        q->bind(1, userId);
        if (!q->executeStep()) return std::nullopt;
        return q->getColumn(0).getString();
    });
    // The defaults are not written to the table, so a user without a row follows whatever
    // defaultCoins returns.
    if (!stored) return defaultCoins();
    return nlohmann::json::parse(*stored).get<std::vector<std::string>>();
}

std::vector<std::string> saveWatchlist(store::Store& store, const std::string& userId,
                                       const nlohmann::json& body, std::int64_t nowMs) {
    // On a body that is not a JSON object, find returns end(), so it gets the same 422 as a
    // missing list.
    const auto found = body.find("coins");
    if (found == body.end() || !found->is_array())
        throw http::HttpError(422, "Liste de marchés invalide.",
                              {{"coins", "Une liste de codes de marchés."}});
    // With kMaxPerCategory at 12, more than 108 entries are refused in one answer, before any gets
    // an issue of its own.
    if (found->size() > 9 * static_cast<std::size_t>(kMaxPerCategory))
        throw http::HttpError(422, "Liste de marchés trop longue.",
                              {{"coins", "Trop de marchés dans la liste."}});
    const auto previous = loadWatchlist(store, userId);
    std::vector<std::string> coins;
    std::vector<http::Issue> issues;
    std::map<std::string, int> perCategory;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const auto path = "coins." + std::to_string(i);
        const auto& item = (*found)[i];
        if (!item.is_string() || !market::validCoin(item.get<std::string>())) {
            issues.push_back({path, "Code de marché invalide."});
            continue;
        }
        const auto coin = item.get<std::string>();
        // Only accepted codes are in coins, so repeating a code that was refused earlier does not
        // count as a duplicate.
        if (std::find(coins.begin(), coins.end(), coin) != coins.end()) {
            issues.push_back({path, coin + " est déjà dans la liste."});
            continue;
        }
        const auto* m = market::findMarket(coin);
        const bool kept = std::find(previous.begin(), previous.end(), coin) != previous.end();
        if (!kept && (!m || !market::listedAt(*m, nowMs))) {
            issues.push_back({path, coin + " n'est pas coté sur Hyperliquid."});
            continue;
        }
        const auto category = categoryOf(coin);
        // The count rises before the test: the 12th code of a category passes, the 13th is
        // refused.
        if (++perCategory[category] > kMaxPerCategory) {
            issues.push_back(
                {path, std::to_string(kMaxPerCategory) + " marchés au plus par catégorie."});
            continue;
        }
        coins.push_back(coin);
    }
    if (!issues.empty()) throw http::HttpError(422, "Liste de marchés refusée.", issues);
    store.write([&](SQLite::Database& db) {
        // The insert names no columns, so the three values must follow the table's column order.
        SQLite::Statement s(
            db,
            "INSERT INTO daily_watchlists VALUES (?, ?, ?) ON CONFLICT(user_id) "
            "DO UPDATE SET coins = excluded.coins, updated_ms = excluded.updated_ms");
        s.bind(1, userId);
        s.bind(2, nlohmann::json(coins).dump());
        s.bind(3, static_cast<std::int64_t>(nowMs));
        s.exec();
    });
    return coins;
}

}  // namespace tavro::daily

/*
 * Builds one fixed table of a hundred coins on first use, then answers each movers request from
 * it. Every coin has a price model at the same index, either copied from the market directory or
 * derived from its rank, so coins and models must keep the same order and length. A movers reading
 * prices the coins that are not excluded at one minute and at the same minute a day earlier, then
 * sorts them by change and takes both ends. Nothing is stored between readings, so the same time
 * gives the same table.
 */
#include "daily/coin_universe.h"

#include <algorithm>
#include <deque>
#include <mutex>

#include "daily/market_snapshot.h"
#include "market/market_directory.h"
#include "market/price_model.h"

namespace tavro::daily {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t k2023 = 1'672'531'200'000;

struct Seed {
    const char* id;
    const char* symbol;
    const char* name;
    bool excluded;
};

// The first names of the ranking; the rest are numbered simulated tokens.
constexpr Seed kNamed[] = {
    {"bitcoin", "BTC", "Bitcoin", false},
    {"ethereum", "ETH", "Ethereum", false},
    {"tether", "USDT", "Tether", true},
    {"ripple", "XRP", "XRP", false},
    {"binancecoin", "BNB", "BNB", false},
    {"solana", "SOL", "Solana", false},
    {"usd-coin", "USDC", "USDC", true},
    {"dogecoin", "DOGE", "Dogecoin", false},
    {"staked-ether", "STETH", "Lido Staked Ether", true},
    {"cardano", "ADA", "Cardano", false},
    {"tron", "TRX", "TRON", false},
    {"wrapped-bitcoin", "WBTC", "Wrapped Bitcoin", true},
    {"chainlink", "LINK", "Chainlink", false},
    {"avalanche-2", "AVAX", "Avalanche", false},
    {"sui", "SUI", "Sui", false},
    {"stellar", "XLM", "Stellar", false},
    {"hyperliquid", "HYPE", "Hyperliquid", false},
    {"weth", "WETH", "WETH", true},
    {"litecoin", "LTC", "Litecoin", false},
    {"polkadot", "DOT", "Polkadot", false},
    {"ethena-usde", "USDE", "Ethena USDe", true},
    {"dai", "DAI", "Dai", true},
    {"uniswap", "UNI", "Uniswap", false},
    {"near", "NEAR", "NEAR Protocol", false},
    {"pepe", "PEPE", "Pepe", false},
    {"aptos", "APT", "Aptos", false},
    {"first-digital-usd", "FDUSD", "First Digital USD", true},
    {"internet-computer", "ICP", "Internet Computer", false},
    {"aave", "AAVE", "Aave", false},
    {"monero", "XMR", "Monero", false},
};

struct Universe {
    std::vector<RankedCoin> coins;
    // A deque, because adding at its end leaves earlier strings where they are. In a vector,
    // growth would move them and leave the models pointing at freed text.
    std::deque<std::string> texts;           // the strings the models below point into
    std::vector<market::MarketSpec> models;  // one per coin, the exchange's when it lists it
    std::vector<const market::MarketSpec*> priced;
};

// The table is built inside a static local, so the first caller builds it, concurrent callers wait
// for it, and it stays constant afterwards.
const Universe& universe() {
    static const Universe u = [] {
        Universe v;
        for (int i = 0; i < 100; ++i) {
            RankedCoin c;
            c.rank = i + 1;
            if (i < static_cast<int>(std::size(kNamed))) {
                c.id = kNamed[i].id;
                c.symbol = kNamed[i].symbol;
                c.name = kNamed[i].name;
                c.excluded = kNamed[i].excluded;
                c.url = "https://www.coingecko.com/fr/coins/" + c.id;
            } else {
                c.id = "jeton-simule-" + std::to_string(c.rank);
                c.symbol = "SIM" + std::to_string(c.rank);
                c.name = "Jeton simulé " + std::to_string(c.rank);
                c.url = "https://www.coingecko.com/fr";
            }
            v.coins.push_back(c);
        }
        v.models.reserve(v.coins.size());
        for (const auto& c : v.coins) {
            const auto& code = v.texts.emplace_back(c.symbol == "PEPE" ? "kPEPE" : c.symbol);
            // PEPE is turned away here whatever the lookup finds, so it gets a model of its own
            // below.
            if (const auto* listed = market::findMarket(code); listed && c.symbol != "PEPE") {
                v.models.push_back(*listed);
                continue;
            }
            const auto& key = v.texts.emplace_back("coingecko:" + c.id);
            // Excluded does not mean stable: STETH, WBTC and WETH are excluded yet move like other
            // coins. The symbol test catches USDT, USDC, USDE and FDUSD; DAI has no "USD" in it
            // and needs its own test.
            const bool stable = c.excluded && c.symbol.find("USD") != std::string::npos;
            const bool dai = c.symbol == "DAI";
            // Orders of magnitude only; a stablecoin barely moves.
            const std::int64_t base = stable || dai ? 1'0000 : 10'000 + (c.rank * 7919) % 90'000;
            // Rank 31 gives 31 * 7919 = 245,489, modulo 90,000 = 65,489, plus 10,000 = 75,489,
            // which reads 7.5489 with four decimals. The base thus stays between 1.0000 and
            // 9.9999, and depends on the rank alone so that it is the same on each run.
            v.models.push_back({key, c.name, "crypto", "", "CoinGecko", base, 4, 0,
                                stable || dai ? 0.00002 : 0.0012 + (c.rank % 7) * 0.0002, 50'000,
                                k2023, std::nullopt});
        }
        return v;
    }();
    return u;
}

}  // namespace

const std::vector<RankedCoin>& rankedCoins() { return universe().coins; }

MoversTable moversAt(std::int64_t readMs) {
    const auto& u = universe();
    // Whole minutes: two readings within the same minute give the same table.
    const auto minute = readMs / kMinuteMs;
    MoversTable t;
    t.universe = static_cast<int>(u.coins.size());
    std::vector<Mover> compared;
    for (std::size_t i = 0; i < u.coins.size(); ++i) {
        if (u.coins[i].excluded) {
            ++t.excluded;
            continue;
        }
        const auto& model = u.models[i];
        Mover m{u.coins[i], {}, {}, 0};
        const auto price = market::priceAt(model, minute);
        const auto previous = market::priceAt(model, minute - 1440);
        m.priceUsd = decimalText(price, model.priceDecimals);
        // A coin with no earlier price has no change to compute. It stays in the universe count
        // but enters neither the compared count nor the lists.
        if (previous > 0) {
            m.changeMicros = changeMicrosOf(price, previous);
            m.change24h = decimalText(m.changeMicros, 6);
            compared.push_back(m);
        }
    }
    t.compared = static_cast<int>(compared.size());
    // Biggest rise first. The losers are then read from the back, so the biggest fall leads their
    // list. Changes of +3%, +1%, 0, -2% and -4% give gainers +3%, +1% and losers -4%, -2%; a flat
    // coin enters neither, so a list can hold fewer than five.
    std::sort(compared.begin(), compared.end(),
              [](const Mover& a, const Mover& b) { return a.changeMicros > b.changeMicros; });
    for (const auto& m : compared)
        if (direction(m.changeMicros) == Direction::up && t.gainers.size() < 5)
            t.gainers.push_back(m);
    for (auto it = compared.rbegin(); it != compared.rend(); ++it)
        if (direction(it->changeMicros) == Direction::down && t.losers.size() < 5)
            t.losers.push_back(*it);
    return t;
}

}  // namespace tavro::daily

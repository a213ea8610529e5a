#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro::daily {

// The simulated top 100 of a market-cap ranking (standing in for CoinGecko's), priced by the
// engine's one market model: a coin the exchange also lists has the exchange's price.
struct RankedCoin {
    std::string id;      // "bitcoin"
    std::string symbol;  // "BTC"
    std::string name;
    int rank = 0;
    bool excluded = false;  // a stablecoin or a tokenised asset
    std::string url;
};

struct Mover {
    RankedCoin coin;
    std::string priceUsd;
    std::optional<std::string> change24h;  // ratio, 6 decimals
    std::int64_t changeMicros = 0;
};

struct MoversTable {
    int universe = 0;
    int excluded = 0;
    int compared = 0;
    std::vector<Mover> gainers, losers;  // at most 5 each, biggest first
};

const std::vector<RankedCoin>& rankedCoins();
MoversTable moversAt(std::int64_t readMs);

}  // namespace tavro::daily

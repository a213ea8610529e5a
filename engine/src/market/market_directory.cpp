/*
 * Holds the fixed table of simulated markets and answers three separate questions about it: which
 * entry has a code, whether a market is listed at an instant, and whether a text has the shape of
 * a code. Callers receive pointers and references into the constexpr table, which stay valid for
 * the whole run. Being found does not mean being listed, because delisted markets stay in the
 * table so that their history can still be read.
 */
#include "market/market_directory.h"

#include <algorithm>

namespace tavro::market {

namespace {

constexpr std::int64_t k2023 = 1'672'531'200'000;  // 2023-01-01
constexpr std::int64_t kHypeListing = 1'732'838'400'000;  // 2024-11-29
constexpr std::int64_t kDexListing = 1'719'792'000'000;  // 2024-07-01
constexpr const char* kMain = "Hyperliquid";
// In the table below, digit separators have no effect on the value and often mark the decimal
// point: 25'0000 ticks with 4 price decimals is 25.0000. Changing a market's decimals therefore
// means rewriting its base ticks and volume units too.
constexpr const char* kSim = "Simulation locale du moteur";

// Levels and volatilities are only plausible orders of magnitude; the walk is the engine's own.
constexpr MarketSpec kMarkets[] = {
    // coin, name, category, detail, deployer, base ticks, price dec, size dec, vol/min, volume/min, listed, delisted
    {"BTC", "BTC", "crypto", kSim, kMain, 650'000, 1, 5, 0.0009, 4'000'000, k2023, {}},
    {"ETH", "ETH", "crypto", kSim, kMain, 3'200'00, 2, 4, 0.0011, 9'000'000, k2023, {}},
    {"SOL", "SOL", "crypto", kSim, kMain, 150'000, 3, 2, 0.0014, 2'500'000, k2023, {}},
    {"HYPE", "HYPE", "crypto", kSim, kMain, 25'0000, 4, 2, 0.0018, 1'800'000, kHypeListing, {}},
    {"XRP", "XRP", "crypto", kSim, kMain, 6'000, 4, 0, 0.0013, 900'000, k2023, {}},
    {"DOGE", "DOGE", "crypto", kSim, kMain, 1'500'00, 6, 0, 0.0016, 12'000'000, k2023, {}},
    {"BNB", "BNB", "crypto", kSim, kMain, 5'800'00, 3, 3, 0.0010, 20'000, k2023, {}},
    {"AVAX", "AVAX", "crypto", kSim, kMain, 30'0000, 4, 2, 0.0015, 150'000, k2023, {}},
    {"LINK", "LINK", "crypto", kSim, kMain, 15'0000, 4, 1, 0.0014, 300'000, k2023, {}},
    {"SUI", "SUI", "crypto", kSim, kMain, 2'50000, 5, 1, 0.0017, 2'000'000, k2023, {}},
    {"kPEPE", "kPEPE", "crypto", kSim, kMain, 10'000, 6, 0, 0.0020, 30'000'000, k2023, {}},
    {"LTC", "LTC", "crypto", kSim, kMain, 80'000, 3, 2, 0.0012, 60'000, k2023, {}},
    {"xyz:GOLD", "Or", "metals", "Once d'or, simulation locale", "xyz", 2'400'0, 1, 4, 0.0003, 20'000, kDexListing, {}},
    {"xyz:SILVER", "Argent", "metals", "Once d'argent, simulation locale", "xyz", 30'000, 3, 2, 0.0005, 40'000, kDexListing, {}},
    {"xyz:TSLA", "Tesla", "stocks", "Action Tesla, simulation locale", "xyz", 250'00, 2, 3, 0.0009, 30'000, kDexListing, {}},
    {"xyz:NVDA", "Nvidia", "stocks", "Action Nvidia, simulation locale", "xyz", 130'00, 2, 3, 0.0008, 50'000, kDexListing, {}},
    {"xyz:XYZ100", "XYZ 100", "indices", "Indice de cent valeurs, simulation locale", "xyz", 20'000'0, 1, 4, 0.0004, 5'000, kDexListing, {}},
    {"xyz:CL", "Pétrole brut", "energy", "Baril de pétrole, simulation locale", "xyz", 75'00, 2, 2, 0.0006, 20'000, kDexListing, {}},
    {"xyz:EUR", "Euro", "forex", "Euro contre dollar, simulation locale", "xyz", 1'08000, 5, 0, 0.0001, 200'000, kDexListing, {}},
    {"flx:SPY", "SPY", "etf", "Fonds indiciel, simulation locale", "flx", 550'00, 2, 2, 0.0004, 10'000, kDexListing, {}},
    {"flx:US10Y", "Taux à 10 ans", "rates", "Rendement à 10 ans, simulation locale", "flx", 42'500, 4, 1, 0.0003, 8'000, kDexListing, {}},
    {"flx:JPY", "Yen", "forex", "Dollar contre yen, simulation locale", "flx", 150'000, 3, 0, 0.0001, 100'000, kDexListing, {}},
    {"flx:NATGAS", "Gaz naturel", "energy", "Gaz naturel, simulation locale", "flx", 2'800, 3, 1, 0.0010, 30'000, kDexListing, {}},
    {"flx:CARBON", "Carbone", "other", "Crédits carbone, simulation locale", "flx", 65'00, 2, 1, 0.0007, 5'000, kDexListing, {}},
    // Delisted: history until the delisting, absent from the directory.
    {"LUNA", "LUNA", "crypto", kSim, kMain, 1'5000, 4, 1, 0.0020, 200'000, k2023, 1'709'251'200'000},
    {"FTT", "FTT", "crypto", kSim, kMain, 1'8000, 4, 1, 0.0018, 100'000, k2023, 1'717'200'000'000},
    {"xyz:OLDCO", "Ancienne société", "stocks", "Action retirée, simulation locale", "xyz", 42'00, 2, 2, 0.0009, 5'000, kDexListing, 1'756'684'800'000},
};

// The ranges are spelled out so that the test accepts ASCII only and does not depend on the
// locale.
bool codeChar(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
// Stricter than codeChar: "xyz" passes as a prefix, "XYZ" does not.
bool dexChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

std::span<const MarketSpec> allMarkets() { return kMarkets; }

// Compares codes byte for byte, so case matters: "kPEPE" is found, "KPEPE" gives nullptr. The
// first match wins, so a code must appear once in the table. Callers that need a live market must
// also ask listedAt.
const MarketSpec* findMarket(std::string_view coin) {
  for (const auto& m : kMarkets)
    if (m.coin == coin) return &m;
  return nullptr;
}

// The listed period includes its first instant and excludes its last: a market is listed at
// listedMs exactly and no longer at delistedMs. Without a delisting instant it has no end.
bool listedAt(const MarketSpec& m, std::int64_t nowMs) {
  return nowMs >= m.listedMs && (!m.delistedMs || nowMs < *m.delistedMs);
}

// Judges the shape only, so a well-formed code may still name no market. The split is at the first
// colon, and codeChar refuses colons, so "a:b:c" fails on its code part "b:c".
bool validCoin(std::string_view coin) {
  const auto colon = coin.find(':');
  auto code = coin;
  if (colon != coin.npos) {
    const auto dex = coin.substr(0, colon);
    // The empty test is needed because all_of is true on an empty range, which would let ":GOLD"
    // through.
    if (dex.empty() || dex.size() > 20 || !std::all_of(dex.begin(), dex.end(), dexChar)) return false;
    // With the colon last, as in "xyz:", substr starts at the very end and gives an empty view
    // without throwing; the return below then refuses it.
    code = coin.substr(colon + 1);
  }
  return !code.empty() && code.size() <= 20 && std::all_of(code.begin(), code.end(), codeChar);
}

}  // namespace tavro::market

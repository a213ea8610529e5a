#pragma once
// The simulated public traders. Every wallet's style and every one of its fills is a pure function
// of the seed and the wallet's index, at prices read from the simulated market, so a history never
// changes and the fills of "now" are simply those whose time has come.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavro::traders {

inline constexpr std::uint64_t kTraderSeed = 0x7a17'7a4d'e45e'ed01ULL;
inline constexpr std::int64_t kDayMs = 86'400'000;
// Fills begin on this day (2026-01-01 UTC); each wallet starts some time after it.
inline constexpr std::int64_t kUniverseOriginMs = 1'767'225'600'000;
inline constexpr int kDefaultUniverseSize = 5000;

// One wallet's way of trading, drawn once from its seed.
struct WalletStyle {
    int index = 0;
    std::string address;  // 0x + 40 lower-case hex digits
    std::optional<std::string> displayName;
    double baseAccountUsd = 0;
    std::vector<std::string> coins;  // the markets it trades, `xyz:` ones included
    double leverage = 1;             // typical notional over equity
    double tradesPerDay = 1;
    double holdingMs = 3'600'000;  // typical holding time
    bool isolated = false;         // trades isolated-only markets
    double makerShare = 0;         // share of its fills that rest in the book
    double skill = 0;              // how often it is on the side the market then takes, above 1/2
    double longBias = 0.5;
    std::int64_t firstActivityMs = 0;
    bool unreadable = false;  // its public history cannot be read (the analysis fails)
};

// One round trip: opened, and closed unless still open at `untilMs` of the read.
struct Trade {
    std::string coin;
    bool isLong = true;
    std::int64_t openMs = 0;
    std::int64_t closeMs = 0;  // planned close; the trade is open while now < closeMs
    double openPrice = 0;
    double closePrice = 0;
    double size = 0;               // asset units
    double equityAtOpen = 0;       // account value when it opened
    double pnlUsd = 0;             // after fees, known once closed
    bool liquidated = false;
    bool openMaker = false, closeMaker = false;
    double notional() const { return size * openPrice; }
    double leverage() const { return equityAtOpen > 0 ? notional() / equityAtOpen : 0; }
};

class TraderUniverse {
  public:
    explicit TraderUniverse(int size = kDefaultUniverseSize);

    int size() const { return static_cast<int>(styles_.size()); }
    const WalletStyle& style(int index) const { return styles_.at(static_cast<std::size_t>(index)); }
    // The wallet of a lower-case address, or null when the universe has none.
    const WalletStyle* find(std::string_view address) const;

    // Every trade opened before `untilMs`, oldest first; those whose close is after it are open.
    std::vector<Trade> trades(const WalletStyle& w, std::int64_t untilMs) const;

  private:
    std::vector<WalletStyle> styles_;
};

// Account value after the trades closed before `atMs`.
double equityAt(const WalletStyle& w, const std::vector<Trade>& trades, std::int64_t atMs);

}  // namespace tavro::traders

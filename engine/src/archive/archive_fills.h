#pragma once
// The executions of the simulated public traders, as the public interface publishes them and as
// the archive's stand-in holds them: both are read from the same simulated trades, so any
// difference the check finds is a fault of the fetch, the grouping or the files on the poste.
#include <cstdint>
#include <string>
#include <vector>

#include "traders/trader_universe.h"

namespace tavro::archive {

struct Fill {
    std::int64_t timeMs = 0;
    int wallet = 0;  // index in the universe
    std::string coin;
    bool buy = true;
    bool opening = true;
    bool isLong = true;
    double price = 0, size = 0;
    std::int64_t tid = 0;  // trade id, unique for a wallet
};

// The fills of one wallet with a time in [fromMs, toMs), oldest first.
std::vector<Fill> walletFills(const traders::TraderUniverse& u, const traders::WalletStyle& w,
                              std::int64_t fromMs, std::int64_t toMs);

// The one canonical text of a fill's content, the unit the check compares.
std::string fillKey(const Fill& f);
std::string priceText(double v);

}  // namespace tavro::archive

#pragma once
// Trades rebuilt from an account's fills: positions netted per symbol in time order, a fill that
// crosses zero closes the trade and opens the opposite one with what is left (a flip), prices are
// size-weighted averages, fees follow the size they paid for, and funding paid while a trade was
// open is its own. A position already open when the history starts, or still open when it ends,
// is not a trade the history shows whole: it is counted as ignored, never guessed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavro::journal::exchange {

struct Fill {
    std::string symbol;
    bool buy = true;
    double size = 0;  // positive
    double price = 0;
    double fee = 0;  // paid: positive
    std::int64_t timeMs = 0;
    std::string fillId;
    std::string orderId;
    // The signed position before this fill, when the exchange says it (the first fill of a
    // history that starts mid-position shows it non-zero).
    std::optional<double> startPosition;
};

struct FundingPayment {
    std::string symbol;
    double amount = 0;  // paid: positive; received: negative
    std::int64_t timeMs = 0;
};

struct RebuiltTrade {
    std::string tradeKey;  // symbol, a colon and the id of the fill that opened it
    std::string symbol;
    std::string side;  // long | short
    std::int64_t openedMs = 0, closedMs = 0;
    double size = 0;  // the largest position held
    double entryPrice = 0, exitPrice = 0;
    double fees = 0, funding = 0;
    std::vector<std::string> orderIds;  // in order, each once
};

struct Rebuilt {
    std::vector<RebuiltTrade> trades;  // by closing time
    int openAtStart = 0;
    int stillOpen = 0;
};

Rebuilt rebuildTrades(std::vector<Fill> fills, const std::vector<FundingPayment>& funding);

}  // namespace tavro::journal::exchange

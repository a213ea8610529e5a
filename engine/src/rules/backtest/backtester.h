#pragma once
// The backtester: valid rules replayed over candles, pure and deterministic. Decisions are taken at
// a candle's close and orders go at the next open (or on an armed trigger's level before the next
// close); in a position the stop counts before the target when one candle touches both; exit rules
// and the maximum duration exit at the next open; the last candle of the period closes what is
// open. Sizes risk `riskPct` of the capital between entry and stop, capped by the maximum leverage;
// every fill pays the taker fee and a position pays (or receives) funding at every hour it spans.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "rules/backtest/bars.h"
#include "rules/backtest/report.h"
#include "rules/backtest/trade.h"

namespace tavro::rules::backtest {

// The funding rate of the hour starting at `hourMs`, as a fraction of the position's value.
struct FundingPoint {
    std::int64_t hourMs = 0;
    double rate = 0;
};

struct BacktestSettings {
    double capital = 10000;
    // Decisions on the candles that open at or after `startMs` and close by `endMs`; earlier
    // candles only settle the indicators.
    std::int64_t startMs = 0, endMs = 0;
    std::optional<std::int64_t> verificationFromMs;  // none: no verification part
    double takerFeeRate = 0.00045;
    int priceDecimals = 8;           // levels computed by the rules are put on the market's tick
    double defaultMaxLeverage = 50;  // when the rules set none
    bool keepDrawdown = false;       // the capital's drawdown at every candle, for the replay
};

struct BacktestOutcome {
    std::vector<Trade> trades;
    std::vector<std::pair<std::int64_t, double>>
        equity;                                // the capital after each trade, from start to end
    std::vector<double> drawdownPct;           // per candle of the period, when asked
    std::size_t firstIndex = 0, endIndex = 0;  // the period's candles: [firstIndex, endIndex)
    Report overall;
    std::optional<Report> construction, verification;
    std::vector<std::pair<std::string, int>>
        skipped;  // reason, count, in order of first occurrence
    int judgmentsIgnored = 0;
    double finalEquity = 0;
};

// Told now and then the share of candles replayed (0 to 1).
using ReplayProgress = std::function<void(double share)>;

BacktestOutcome backtest(const nlohmann::json& rules, const Bars& bars,
                         std::span<const FundingPoint> funding, const BacktestSettings& settings,
                         const ReplayProgress& progress = {});

// A live run decides with the same code, one close at a time: its own position (from its own
// fills) is put in the replay's place, and the backtester says what it would do at the close of
// the last candle of `bars`.
struct HeldPosition {
    std::string entryId;
    Side side = Side::long_;
    std::int64_t openedAt = 0;  // the entry candle's open
    double entryPrice = 0, stop = 0, quantity = 0;
    std::optional<double> target;
};

// How an entry's stop and target follow from its fill price, fixed at the signal close.
struct EntryLevels {
    enum class Stop { percent, distance, level } stopKind = Stop::percent;
    double stopValue = 0;
    enum class Target { none, r, percent, level } targetKind = Target::none;
    double targetValue = 0;
};

struct EntrySignal {
    std::string entryId;
    Side side = Side::long_;
    std::int64_t closeMs = 0;  // the signal candle's close
    bool trigger = false, above = true;
    double level = 0;  // the trigger's level, on the tick
    EntryLevels levels;
    bool followsTarget = false;  // a line target, read again at every close
};

struct CloseDecision {
    std::optional<ExitReason> exitNext;  // exit rule or duration: out at the next open
    std::optional<double> target;        // a line target's new level
    std::optional<EntrySignal> signal;   // flat: the entry the close signals
    std::vector<std::pair<std::string, int>> skipped;
};

CloseDecision decideAtClose(const nlohmann::json& rules, const Bars& bars,
                            const BacktestSettings& settings,
                            const std::optional<HeldPosition>& held);

// The stop, target and size of an entry filled at `price` on `equity`, as the backtester opens
// its trades; a reason instead when it cannot enter.
struct EntryFill {
    double stop = 0, quantity = 0, riskPct = 0;
    std::optional<double> target;
    bool capped = false;
    const char* refused = nullptr;
};
EntryFill fillAt(const EntryLevels& levels, Side side, double price, double equity,
                 double riskPct, double maxLeverage, int priceDecimals);

}  // namespace tavro::rules::backtest

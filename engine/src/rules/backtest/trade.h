#pragma once
// One trade of a backtest, with what the replay needs to show it again candle by candle.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavro::rules::backtest {

enum class Side { long_, short_ };
enum class ExitReason { stop, target, exitRule, time, end };

const char* sideText(Side side);
const char* exitReasonText(ExitReason reason);

// A condition of the entry as it stood at the signal close (`holds` empty: not evaluated).
struct ConditionAtSignal {
    std::size_t when = 0;  // its position in the entry's `when`
    double left = 0, right = 0;
    std::optional<bool> holds;
};

struct Trade {
    std::string entryId;
    Side side = Side::long_;
    std::int64_t openedAt = 0, closedAt = 0;
    double entryPrice = 0, stop = 0, exitPrice = 0;
    std::optional<double> target;  // the target when it closed (a line target moves)
    std::optional<double> targetAtEntry;
    ExitReason exitReason = ExitReason::end;
    double quantity = 0;
    double net = 0, fees = 0, funding = 0;  // funding paid is positive
    double r = 0, returnPct = 0, riskPct = 0;
    bool capped = false;
    double equityBefore = 0;
    // Candle indexes in the run's candles: signal close (-1 when none), entry and exit candles.
    std::int64_t signalIndex = -1, entryIndex = 0, exitIndex = 0;
    std::vector<ConditionAtSignal> conditions;
    std::vector<std::pair<std::int64_t, double>> targetPath;  // a line target: [candle, value]
};

}  // namespace tavro::rules::backtest

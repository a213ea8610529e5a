/*
 * Turns a trade's side and exit reason into fixed lower-case text; the results are string
 * literals, so callers must not free them.
 */
#include "rules/backtest/trade.h"

namespace tavro::rules::backtest {

const char* sideText(Side side) { return side == Side::long_ ? "long" : "short"; }

const char* exitReasonText(ExitReason reason) {
    switch (reason) {
        case ExitReason::stop:
            return "stop";
        case ExitReason::target:
            return "target";
        case ExitReason::exitRule:
            return "exit_rule";
        case ExitReason::time:
            return "time";
        case ExitReason::end:
            return "end";
    }
    // Reached only by a value outside the enumerators.
    return "end";
}

}  // namespace tavro::rules::backtest

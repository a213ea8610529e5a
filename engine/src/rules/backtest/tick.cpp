#include "rules/backtest/tick.h"

#include <cmath>

namespace tavro::rules::backtest {

Tick::Tick(int decimals) : scale_(std::pow(10.0, decimals)) {}

double Tick::round(double price) const {
    const double ticks = price * scale_;
    const double below = std::floor(ticks);
    // A few thousand roundings of the value's size: far less than any real distance from a half
    // (an average of at most 1000 prices on the tick is a multiple of 1/1000 of a tick).
    const double slack = std::abs(ticks) * 1e-12;
    if (std::abs(ticks - below - 0.5) <= slack) return (ticks >= 0 ? below + 1 : below) / scale_;
    return std::round(ticks) / scale_;
}

}  // namespace tavro::rules::backtest

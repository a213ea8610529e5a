#pragma once
// Levels computed by the rules (stops, targets, trigger levels) put on the market's tick.
namespace tavro::rules::backtest {

class Tick {
  public:
    explicit Tick(int decimals);

    // The nearest multiple of 10^−decimals; a value half-way between two ticks goes away from
    // zero. "Half-way" allows for the last bits of floating-point arithmetic: an average whose
    // exact value is half a tick may come out a hair below or above it depending on the history
    // summed before it, and must land on the same tick in every backtest and live run.
    double round(double price) const;

  private:
    double scale_;
};

}  // namespace tavro::rules::backtest

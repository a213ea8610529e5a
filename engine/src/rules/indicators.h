#pragma once
// The indicators of the rules format as pure functions over price columns. Each answers a series
// as long as its input, NaN where the history is still too short (a value that does not exist yet
// is never guessed). The backtester and live runs read the same functions, so they agree.
//
// Averages over a window keep compensated running sums: a window's value does not depend on how
// much history came before it (to the last bit or so), which keeps levels put on the tick the same
// whatever the warm-up. Each function also has a form that writes into a caller's buffer of the
// input's length, so that a replay reuses its memory.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>
#include <vector>

namespace tavro::rules {

using Series = std::vector<double>;
using Column = std::span<const double>;
using Out = std::span<double>;

Series sma(const Series& values, int period);
void sma(Column values, int period, Out out);
// Seeded with the simple average of the first `period` values, then smoothed by 2 / (period + 1).
Series ema(const Series& values, int period);
void ema(Column values, int period, Out out);
// Wilder's RSI: 100 when there was no loss over the smoothing, 50 when nothing moved.
Series rsi(const Series& closes, int period);
void rsi(Column closes, int period, Out out);

struct Macd {
    Series macd, signal, histogram;
};
Macd macd(const Series& closes, int fast, int slow, int signal);
// `scratch` is one more buffer of the input's length.
void macd(Column closes, int fast, int slow, int signal, Out macdLine, Out signalLine,
          Out histogram, Out scratch);

struct Bands {
    Series upper, middle, lower;
};
// Middle: the simple average; bands at `stdDev` population standard deviations.
Bands bollinger(const Series& closes, int period, double stdDev);
// The upper and lower bands around `middle` (the simple average of `closes` over `period`); an
// empty band is not computed.
void bollingerBands(Column closes, Column middle, int period, double stdDev, Out upper,
                    Out lower);
// Highest high and lowest low of the last `period` candles, the current one included.
Bands donchian(const Series& highs, const Series& lows, int period);
void donchian(Column highs, Column lows, int period, Out upper, Out middle, Out lower);
// One side of the channel; `scratch` is one more buffer of the input's length.
void highest(Column highs, int period, Out out, Out scratch);
void lowest(Column lows, int period, Out out, Out scratch);

// Wilder's average true range; the first true range is the first candle's high − low.
Series atr(const Series& highs, const Series& lows, const Series& closes, int period);
void atr(Column highs, Column lows, Column closes, int period, Out out);

// Neumaier's compensated sum: `sum + compensation` keeps the rounding error of every step, so a
// running window's total stays the exact total of its values to about one rounding, however many
// values came in and went out before.
struct CompensatedSum {
    double sum = 0, compensation = 0;
    void add(double x) {
        const double t = sum + x;
        compensation += std::abs(sum) >= std::abs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    double value() const { return sum + compensation; }
};

// The SMA, RSI and ATR one candle at a time, in order (`step(0)`, `step(1)`…), with the same
// arithmetic as the functions above, which run them: one pass over the candles can carry several
// at once, so that their smoothings, each waiting on its previous value, run side by side.
class RunningSma {
  public:
    RunningSma(Column values, int period, Out out) : in_(values), out_(out), period_(period) {}
    void step(std::size_t i) {
        const double v = in_[i];
        if (std::isnan(v)) {
            sum_ = {};
            valid_ = 0;
            out_[i] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        sum_.add(v);
        if (++valid_ > static_cast<std::size_t>(period_)) sum_.add(-in_[i - period_]);
        out_[i] = valid_ >= static_cast<std::size_t>(period_)
                      ? sum_.value() / period_
                      : std::numeric_limits<double>::quiet_NaN();
    }

  private:
    Column in_;
    Out out_;
    int period_;
    CompensatedSum sum_;
    std::size_t valid_ = 0;
};

// Wilder's smoothing of the gains and losses: the mean of the first `period` moves, then
// (previous × (period − 1) + move) / period.
class RunningRsi {
  public:
    RunningRsi(Column closes, int period, Out out) : in_(closes), out_(out), period_(period) {}
    void step(std::size_t i) {
        if (i == 0) {
            out_[0] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        const double d = in_[i] - in_[i - 1];
        const double up = d > 0 ? d : 0, down = d < 0 ? -d : 0;
        const auto p = static_cast<std::size_t>(period_);
        if (i < p) {
            gainSum_ += up;
            lossSum_ += down;
            out_[i] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        if (i == p) {
            gain_ = (gainSum_ + up) / period_;
            loss_ = (lossSum_ + down) / period_;
        } else {
            gain_ = (gain_ * (period_ - 1) + up) / period_;
            loss_ = (loss_ * (period_ - 1) + down) / period_;
        }
        out_[i] = loss_ == 0 ? (gain_ == 0 ? 50 : 100) : 100 - 100 / (1 + gain_ / loss_);
    }

  private:
    Column in_;
    Out out_;
    int period_;
    double gainSum_ = 0, lossSum_ = 0, gain_ = 0, loss_ = 0;
};

// Wilder's smoothing of the true ranges, the first range being the first high − low.
class RunningAtr {
  public:
    RunningAtr(Column highs, Column lows, Column closes, int period, Out out)
        : highs_(highs), lows_(lows), closes_(closes), out_(out), period_(period) {}
    void step(std::size_t i) {
        double range = highs_[i] - lows_[i];
        if (i > 0)
            range = std::max({range, std::abs(highs_[i] - closes_[i - 1]),
                              std::abs(lows_[i] - closes_[i - 1])});
        const auto p = static_cast<std::size_t>(period_);
        if (i + 1 < p) {
            sum_ += range;
            out_[i] = std::numeric_limits<double>::quiet_NaN();
        } else if (i + 1 == p) {
            out_[i] = avg_ = (sum_ + range) / period_;
        } else {
            out_[i] = avg_ = (avg_ * (period_ - 1) + range) / period_;
        }
    }

  private:
    Column highs_, lows_, closes_;
    Out out_;
    int period_;
    double sum_ = 0, avg_ = 0;
};

// The close's change over `period` candles, in percent.
Series change(const Series& closes, int period);
void change(Column closes, int period, Out out);

}  // namespace tavro::rules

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
void bollingerBands(Column closes, Column middle, int period, double stdDev, Out upper, Out lower);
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

// The SMA, RSI and ATR over consecutive spans of candles, in order (`run(0, k)`, `run(k, m)`…),
// with the same arithmetic as the functions above, which run them. Each keeps its running state
// apart (`State`), so that a span works on copies the compiler can hold in registers (the output
// could alias them otherwise), and `runTogether` can carry two side by side: each smoothing waits
// on its previous value, so two chains running at once take little longer than one.
class RunningSma {
  public:
    struct State {
        CompensatedSum sum;
        std::size_t valid = 0;
    };
    RunningSma(Column values, int period, Out out) : in_(values), out_(out), period_(period) {}
    void step(State& s, std::size_t i) const {
        const double v = in_[i];
        if (std::isnan(v)) {
            s = {};
            out_[i] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        const auto p = static_cast<std::size_t>(period_);
        s.sum.add(v);
        if (++s.valid > p) s.sum.add(-in_[i - p]);
        out_[i] = s.valid >= p ? s.sum.value() / period_ : std::numeric_limits<double>::quiet_NaN();
    }
    State& state() { return state_; }
    void run(std::size_t from, std::size_t to) {
        State s = state_;
        for (std::size_t i = from; i < to; ++i) step(s, i);
        state_ = s;
    }

  private:
    Column in_;
    Out out_;
    int period_;
    State state_;
};

// Wilder's smoothing of the gains and losses: the mean of the first `period` moves, then
// (previous × (period − 1) + move) / period.
class RunningRsi {
  public:
    struct State {
        double gainSum = 0, lossSum = 0, gain = 0, loss = 0;
    };
    RunningRsi(Column closes, int period, Out out) : in_(closes), out_(out), period_(period) {}
    void step(State& s, std::size_t i) const {
        if (i == 0) {
            out_[0] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        const double d = in_[i] - in_[i - 1];
        const double up = d > 0 ? d : 0, down = d < 0 ? -d : 0;
        const auto p = static_cast<std::size_t>(period_);
        if (i < p) {
            s.gainSum += up;
            s.lossSum += down;
            out_[i] = std::numeric_limits<double>::quiet_NaN();
            return;
        }
        if (i == p) {
            s.gain = (s.gainSum + up) / period_;
            s.loss = (s.lossSum + down) / period_;
        } else {
            s.gain = (s.gain * (period_ - 1) + up) / period_;
            s.loss = (s.loss * (period_ - 1) + down) / period_;
        }
        out_[i] = s.loss == 0 ? (s.gain == 0 ? 50 : 100) : 100 - 100 / (1 + s.gain / s.loss);
    }
    State& state() { return state_; }
    void run(std::size_t from, std::size_t to) {
        State s = state_;
        for (std::size_t i = from; i < to; ++i) step(s, i);
        state_ = s;
    }

  private:
    Column in_;
    Out out_;
    int period_;
    State state_;
};

// Wilder's smoothing of the true ranges, the first range being the first high − low.
class RunningAtr {
  public:
    struct State {
        double sum = 0, avg = 0;
    };
    RunningAtr(Column highs, Column lows, Column closes, int period, Out out)
        : highs_(highs), lows_(lows), closes_(closes), out_(out), period_(period) {}
    void step(State& s, std::size_t i) const {
        double range = highs_[i] - lows_[i];
        if (i > 0)
            range = std::max(
                {range, std::abs(highs_[i] - closes_[i - 1]), std::abs(lows_[i] - closes_[i - 1])});
        const auto p = static_cast<std::size_t>(period_);
        if (i + 1 < p) {
            s.sum += range;
            out_[i] = std::numeric_limits<double>::quiet_NaN();
        } else if (i + 1 == p) {
            out_[i] = s.avg = (s.sum + range) / period_;
        } else {
            out_[i] = s.avg = (s.avg * (period_ - 1) + range) / period_;
        }
    }
    State& state() { return state_; }
    void run(std::size_t from, std::size_t to) {
        State s = state_;
        for (std::size_t i = from; i < to; ++i) step(s, i);
        state_ = s;
    }

  private:
    Column highs_, lows_, closes_;
    Out out_;
    int period_;
    State state_;
};

// Two smoothings over the same span, side by side, their states in registers.
template <class A, class B>
void runTogether(A& a, B& b, std::size_t from, std::size_t to) {
    auto sa = a.state();
    auto sb = b.state();
    for (std::size_t i = from; i < to; ++i) {
        a.step(sa, i);
        b.step(sb, i);
    }
    a.state() = sa;
    b.state() = sb;
}

// The close's change over `period` candles, in percent.
Series change(const Series& closes, int period);
void change(Column closes, int period, Out out);

}  // namespace tavro::rules

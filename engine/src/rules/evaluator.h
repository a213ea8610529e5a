#pragma once
// The values and conditions of valid rules over candles: what a backtest or a live run knows at the
// close of a candle of the strategy's timeframe, and nothing later. A longer interval is read at
// its last candle closed by then.
#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "rules/indicators.h"

namespace tavro::rules {

// Candles of one interval, oldest first; `t` are opening times in milliseconds.
struct Candles {
    std::vector<std::int64_t> t;
    Series open, high, low, close, volume;
};

class RuleEvaluator {
  public:
    // An operand resolved once: its series and where to read it, or a constant. Valid while the
    // evaluator lives.
    struct Operand {
        const double* series = nullptr;        // none: the constant
        const std::int64_t* closed = nullptr;  // for a longer interval
        double constant = 0;
        std::int64_t ago = 0;
        double times = 1;
    };
    enum class Op : std::uint8_t {
        greater,
        greaterOrEqual,
        less,
        lessOrEqual,
        crossesAbove,
        crossesBelow
    };
    struct Condition {
        bool judgment = false;
        Op op = Op::greater;
        Operand left, right;
    };

    // `candles` maps each interval the rules read (readIntervals) to its candles; the strategy's
    // timeframe is the base the indexes below count. The candles are read in place (years of
    // minutes are too big to copy), so they must outlive the evaluator.
    using CandlesByInterval = std::map<std::string, std::reference_wrapper<const Candles>>;
    RuleEvaluator(std::string timeframe, CandlesByInterval candles);
    ~RuleEvaluator();
    RuleEvaluator(RuleEvaluator&&) = default;
    RuleEvaluator& operator=(RuleEvaluator&&) = delete;

    std::size_t size() const { return base().t.size(); }

    // Resolving first keeps the loop over candles free of any JSON (what a replay does). The
    // smoothings are then computed together by `settle`, in one pass over the candles: prepare
    // every operand, settle, then read.
    Operand prepare(const nlohmann::json& operand);
    Condition prepareCondition(const nlohmann::json& condition);
    void settle();

    // The operand at the close of base candle `index`; nothing while its history is too short.
    std::optional<double> value(const Operand& operand, std::size_t index) const {
        mustBeSettled();
        const double v = at(operand, index);
        if (std::isnan(v)) return std::nullopt;
        return v;
    }
    std::optional<double> value(const nlohmann::json& operand, std::size_t index) {
        const auto prepared = prepare(operand);
        settle();
        return value(prepared, index);
    }
    // The same, NaN while there is none: what a loop over candles reads.
    double at(const Operand& o, std::size_t index) const {
        if (!o.series) return o.constant;
        const std::int64_t k = (o.closed ? o.closed[index] : static_cast<std::int64_t>(index)) - o.ago;
        if (k < 0) return std::numeric_limits<double>::quiet_NaN();
        return o.series[k] * o.times;
    }

    // Whether a numeric condition holds at that close; nothing for a judgement, or when a side has
    // no value yet (a condition that cannot be read does not hold).
    std::optional<bool> holds(const Condition& condition, std::size_t index) const;
    std::optional<bool> holds(const nlohmann::json& condition, std::size_t index) {
        const auto prepared = prepareCondition(condition);
        settle();
        return holds(prepared, index);
    }
    // The same, false when it cannot be read: what a loop over candles asks (a NaN compares false).
    bool holdsAt(const Condition& c, std::size_t index) const {
        const double left = at(c.left, index), right = at(c.right, index);
        switch (c.op) {
            case Op::greater:
                return left > right;
            case Op::greaterOrEqual:
                return left >= right;
            case Op::less:
                return left < right;
            case Op::lessOrEqual:
                return left <= right;
            case Op::crossesAbove:
                return left > right && index > 0 && at(c.left, index - 1) <= at(c.right, index - 1);
            case Op::crossesBelow:
                return left < right && index > 0 && at(c.left, index - 1) >= at(c.right, index - 1);
        }
        return false;
    }

  private:
    // What waits for `settle`, by the candles it reads: the smoothings, then the bands and
    // channels asked for (each computed once for all its asked bands; an empty one is not).
    struct BollingerBands {
        int period = 0;
        double stdDev = 0;
        const Series* middle = nullptr;
        Out upper, lower;
    };
    struct Channel {
        int period = 0;
        Out upper, middle, lower;
    };
    struct Pass {
        std::size_t size = 0;
        std::vector<RunningSma> sma;
        std::vector<RunningRsi> rsi;
        std::vector<RunningAtr> atr;
        std::vector<BollingerBands> bollinger;
        std::vector<Channel> donchian;
    };
    void settle(const Candles& candles, Pass& pass);

    void mustBeSettled() const;
    const Candles& base() const { return candles_.at(timeframe_).get(); }
    const Series& series(const std::string& interval, const nlohmann::json& operand);
    const Series& computed(const std::string& interval, const Candles& candles,
                           const nlohmann::json& core);
    const Series& keep(std::string key, Series values);
    // Per base candle, the index in `interval` of its last candle closed by then (−1: none yet).
    const std::vector<std::int64_t>& closedIndexes(const std::string& interval);

    std::string timeframe_;
    CandlesByInterval candles_;
    std::deque<Series> computed_;  // every indicator series, from the thread's kept buffers
    std::unordered_map<std::string, const Series*> cache_;  // by interval and canonical operand
    std::map<const Candles*, Pass> pending_;
    std::map<std::string, std::vector<std::int64_t>>
        closed_;  // per interval, per base index; −1: none
};

}  // namespace tavro::rules

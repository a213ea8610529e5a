#pragma once
// The values and conditions of valid rules over candles: what a backtest or a live run knows at the
// close of a candle of the strategy's timeframe, and nothing later. A longer interval is read at
// its last candle closed by then.
#include <cstdint>
#include <functional>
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
    // An operand resolved once: its series and where to read it. Valid while the evaluator lives.
    struct Operand {
        std::optional<double> constant;
        const Series* series = nullptr;
        const std::vector<std::int64_t>* closed = nullptr;  // for a longer interval
        std::size_t ago = 0;
        double times = 1;
    };
    struct Condition {
        bool judgment = false;
        std::string op;
        Operand left, right;
    };

    // `candles` maps each interval the rules read (readIntervals) to its candles; the strategy's
    // timeframe is the base the indexes below count. The candles are read in place (years of
    // minutes are too big to copy), so they must outlive the evaluator.
    using CandlesByInterval = std::map<std::string, std::reference_wrapper<const Candles>>;
    RuleEvaluator(std::string timeframe, CandlesByInterval candles);

    std::size_t size() const { return base().t.size(); }

    // Resolving first keeps the loop over candles free of any JSON (what a replay does).
    Operand prepare(const nlohmann::json& operand);
    Condition prepareCondition(const nlohmann::json& condition);

    // The operand at the close of base candle `index`; nothing while its history is too short.
    std::optional<double> value(const Operand& operand, std::size_t index) const;
    std::optional<double> value(const nlohmann::json& operand, std::size_t index) {
        return value(prepare(operand), index);
    }

    // Whether a numeric condition holds at that close; nothing for a judgement, or when a side has
    // no value yet (a condition that cannot be read does not hold).
    std::optional<bool> holds(const Condition& condition, std::size_t index) const;
    std::optional<bool> holds(const nlohmann::json& condition, std::size_t index) {
        return holds(prepareCondition(condition), index);
    }

  private:
    const Candles& base() const { return candles_.at(timeframe_).get(); }
    const Series& series(const std::string& interval, const nlohmann::json& operand);
    // Per base candle, the index in `interval` of its last candle closed by then (−1: none yet).
    const std::vector<std::int64_t>& closedIndexes(const std::string& interval);

    std::string timeframe_;
    CandlesByInterval candles_;
    std::unordered_map<std::string, Series> cache_;
    std::map<std::string, std::vector<std::int64_t>>
        closed_;  // per interval, per base index; −1: none
};

}  // namespace tavro::rules

#pragma once
// The values and conditions of valid rules over candles: what a backtest or a live run knows at the
// close of a candle of the strategy's timeframe, and nothing later. A longer interval is read at
// its last candle closed by then.
#include <cstdint>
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
  // `candles` maps each interval the rules read (readIntervals) to its candles; the strategy's
  // timeframe is the base the indexes below count.
  RuleEvaluator(std::string timeframe, std::map<std::string, Candles> candles);

  std::size_t size() const { return base().t.size(); }

  // The operand at the close of base candle `index`; nothing while its history is too short.
  std::optional<double> value(const nlohmann::json& operand, std::size_t index);

  // Whether a numeric condition holds at that close; nothing for a judgement, or when a side has
  // no value yet (a condition that cannot be read does not hold).
  std::optional<bool> holds(const nlohmann::json& condition, std::size_t index);

 private:
  const Candles& base() const { return candles_.at(timeframe_); }
  const Series& series(const std::string& interval, const nlohmann::json& operand);
  // The index, in `interval`, of the last candle closed at the close of base candle `index`.
  std::optional<std::size_t> closedIndex(const std::string& interval, std::size_t index);

  std::string timeframe_;
  std::map<std::string, Candles> candles_;
  std::unordered_map<std::string, Series> cache_;
  std::map<std::string, std::vector<std::int64_t>> closed_;  // per interval, per base index; −1: none
};

}  // namespace tavro::rules

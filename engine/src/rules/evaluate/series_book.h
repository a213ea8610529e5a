#pragma once
// The values the rules read, computed once per run: every distinct operand becomes one series over
// its own timeframe, and a base candle reads it through a map to the last candle of that timeframe
// closed by its own close.
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "rules/evaluate/bars.h"
#include "rules/evaluate/indicators.h"

namespace tavro::rules::evaluate {

// One operand as read at a base candle.
struct OperandRef {
  const double* values = nullptr;     // none for a bare number
  const std::int32_t* map = nullptr;  // base candle -> its timeframe's candle; none on the base itself
  int ago = 0;
  double times = 1;
  double constant = std::numeric_limits<double>::quiet_NaN();

  // NaN when the value does not exist yet.
  double at(std::size_t i) const {
    if (!values) return constant;
    const std::int64_t j = (map ? map[i] : static_cast<std::int64_t>(i)) - ago;
    return j < 0 ? std::numeric_limits<double>::quiet_NaN() : values[j] * times;
  }
};

class SeriesBook {
 public:
  // `base`: the strategy's own candles; it must outlive the book.
  explicit SeriesBook(const Bars& base);

  // A valid operand of the rules (a bare number, `candle` or `indicator`).
  OperandRef operand(const nlohmann::json& operand);
  // The ATR of the base candles, for ATR stops.
  OperandRef atr(int period);

  const Bars& base() const { return base_; }

 private:
  struct Frame {
    std::unique_ptr<Bars> owned;  // none for the base
    const Bars* bars = nullptr;
    std::vector<std::int32_t> map;
  };
  Frame& frame(std::int64_t intervalMs);
  const Series& series(const Frame& frame, std::int64_t intervalMs, const nlohmann::json& operand);

  const Bars& base_;
  std::map<std::int64_t, Frame> frames_;
  std::map<std::string, Series> series_;
};

// How far before the period the candles must start for every value the rules read to be settled
// at its first candle (exponential smoothings are given four times their period).
std::int64_t warmupMs(const nlohmann::json& rules);

}  // namespace tavro::rules::evaluate

/*
 * Resolves the operands of the rules into light references that can be read candle by candle. An
 * operand first gets the frame of its timeframe, the base candles or an aggregate of them with an
 * index map, then a column of that frame or a cached indicator series. The references hold raw
 * pointers into the base candles and the book, so both must outlive them. The warm-up calculation
 * at the end is separate: it needs only the rules, not a book.
 */
#include "rules/evaluate/series_book.h"

#include <algorithm>
#include <stdexcept>

#include "rules/intervals.h"

namespace tavro::rules::evaluate {
namespace {

using nlohmann::json;

int intOf(const json& o, const char* key) { return o.at(key).get<int>(); }

Band bandOf(const json& o) {
  const auto b = o.at("band").get<std::string>();
  return b == "upper" ? Band::upper : b == "lower" ? Band::lower : Band::middle;
}

const Series& column(const Bars& bars, const std::string& name) {
  if (name == "open") return bars.open;
  if (name == "high") return bars.high;
  if (name == "low") return bars.low;
  if (name == "volume") return bars.volume;
  return bars.close;
}

Series compute(const Bars& bars, const json& op) {
  if (op.contains("candle")) return column(bars, op.at("candle").get<std::string>());
  const auto name = op.at("indicator").get<std::string>();
  // Looked up only for the indicators that take a `source`; the close stands in when none is
  // given.
  const auto source = [&]() -> const Series& {
    return column(bars, op.contains("source") ? op.at("source").get<std::string>() : "close");
  };
  if (name == "sma") return sma(source(), intOf(op, "period"));
  if (name == "ema") return ema(source(), intOf(op, "period"));
  if (name == "rsi") return rsi(bars.close, intOf(op, "period"));
  if (name == "macd") {
    const auto line = op.at("line").get<std::string>();
    return macd(bars.close, intOf(op, "fast"), intOf(op, "slow"), intOf(op, "signal"),
                line == "signal" ? MacdLine::signal : line == "histogram" ? MacdLine::histogram : MacdLine::macd);
  }
  if (name == "bollinger") return bollinger(bars.close, intOf(op, "period"), op.at("stdDev").get<double>(), bandOf(op));
  if (name == "atr") return atr(bars, intOf(op, "period"));
  if (name == "donchian") return donchian(bars, intOf(op, "period"), bandOf(op));
  if (name == "volume_sma") return sma(bars.volume, intOf(op, "period"));
  if (name == "change") return change(bars.close, intOf(op, "period"));
  throw std::invalid_argument("evaluate: unknown indicator " + name);
}

// The operand without what is applied at reading time.
json shape(const json& op) {
  // `ago` and `times` are applied by OperandRef::at, and the timeframe goes into the cache key by
  // itself. EMA 20 and EMA 20 with `ago` 3 therefore share one series.
  json s = op;
  s.erase("ago");
  s.erase("times");
  s.erase("timeframe");
  return s;
}

int lookback(const json& op) {
  if (!op.is_object() || op.contains("candle")) return 0;
  const auto name = op.value("indicator", std::string());
  const auto period = op.value("period", 0);
  if (name == "ema") return 4 * period;
  if (name == "rsi" || name == "atr") return 4 * period + 1;
  // The signal line smooths an already smoothed series, so the two waits add up: 26 and 9 give 4 ×
  // 35 = 140.
  if (name == "macd") return 4 * (op.value("slow", 0) + op.value("signal", 0));
  return period;
}

void collectOperands(const json& node, std::vector<const json*>& out) {
  if (node.is_object()) {
    if (node.contains("candle") || node.contains("indicator")) {
      out.push_back(&node);
      // Stops at the operand, so a node is collected once and nothing inside it is.
      return;
    }
    for (const auto& [key, value] : node.items()) collectOperands(value, out);
  } else if (node.is_array()) {
    for (const auto& item : node) collectOperands(item, out);
  }
}

}  // namespace

SeriesBook::SeriesBook(const Bars& base) : base_(base) {}

SeriesBook::Frame& SeriesBook::frame(std::int64_t intervalMs) {
  auto found = frames_.find(intervalMs);
  if (found != frames_.end()) return found->second;
  Frame f;
  if (intervalMs == base_.intervalMs) {
    // The map stays empty, which operand() passes on as null: a base index is already the candle's
    // index.
    f.bars = &base_;
  } else {
    // Held by pointer so that `bars` still points to the same candles after the frame is moved
    // into `frames_`.
    f.owned = std::make_unique<Bars>(aggregate(base_, intervalMs));
    f.bars = f.owned.get();
    // A longer candle is read once it has closed by the base candle's close.
    f.map.resize(base_.size());
    // -1 means that no longer candle has closed yet, which OperandRef::at reads as NaN. For 2h
    // over 1h the map runs -1, 0, 0, 1. As `j` only moves forward, one pass over both series fills
    // it.
    std::int64_t j = -1;
    const auto& longer = *f.bars;
    for (std::size_t i = 0; i < base_.size(); ++i) {
      const auto closeAt = base_.t[i] + base_.intervalMs;
      while (j + 1 < static_cast<std::int64_t>(longer.size()) &&
             longer.t[static_cast<std::size_t>(j + 1)] + intervalMs <= closeAt)
        ++j;
      f.map[i] = static_cast<std::int32_t>(j);
    }
  }
  return frames_.emplace(intervalMs, std::move(f)).first->second;
}

const Series& SeriesBook::series(const Frame& f, std::int64_t intervalMs, const json& op) {
  // The interval in front keeps the same indicator on two timeframes apart. The dump lists keys in
  // sorted order, so the order in which the rules spell an operand's members does not matter.
  const auto key = std::to_string(intervalMs) + shape(op).dump();
  auto found = series_.find(key);
  if (found != series_.end()) return found->second;
  return series_.emplace(key, compute(*f.bars, op)).first->second;
}

OperandRef SeriesBook::operand(const json& op) {
  OperandRef ref;
  if (op.is_number()) {
    // `values` stays null, so OperandRef::at gives this number at every candle, and `ago` and
    // `times` play no part.
    ref.constant = op.get<double>();
    return ref;
  }
  std::int64_t ms = base_.intervalMs;
  if (op.contains("timeframe")) ms = intervalMs(op.at("timeframe").get<std::string>()).value_or(ms);
  // The frame and its data stay where they are while later operands add more: std::map does not
  // move its nodes.
  auto& f = frame(ms);
  // Candle fields are read in place; indicators are computed once per shape.
  ref.values = op.contains("candle") ? column(*f.bars, op.at("candle").get<std::string>()).data()
                                     : series(f, ms, op).data();
  ref.map = f.map.empty() ? nullptr : f.map.data();
  ref.ago = op.value("ago", 0);
  ref.times = op.value("times", 1.0);
  return ref;
}

OperandRef SeriesBook::atr(int period) {
  // With no timeframe it reads the base candles, and it shares its series with an equal ATR
  // operand in the rules.
  return operand(json{{"indicator", "atr"}, {"period", period}});
}

std::int64_t warmupMs(const json& rules) {
  const auto base = intervalMs(rules.value("timeframe", std::string())).value_or(60'000);
  std::int64_t most = 0;
  std::vector<const json*> operands;
  // A named empty array lets `entries` bind by reference in both cases, without copying the rules.
  static const json kNone = json::array();
  const auto& entries = rules.contains("entries") ? rules.at("entries") : kNone;
  collectOperands(entries, operands);
  for (const auto* op : operands) {
    std::int64_t ms = base;
    if (op->contains("timeframe")) ms = intervalMs(op->at("timeframe").get<std::string>()).value_or(base);
    // `ago` counts candles of the operand's own timeframe, so it is added before the
    // multiplication by `ms`.
    const std::int64_t candles = lookback(*op) + op->value("ago", 0) + 2;
    // A longer timeframe also waits for its first candle to close.
    most = std::max(most, (candles + (ms > base ? 1 : 0)) * ms);
  }
  // ATR stops carry a `kind` and a `period` but no `indicator`, so they are added by hand, on the
  // base timeframe.
  for (const auto& entry : entries) {
    const auto& stop = entry.value("stop", json::object());
    if (stop.value("kind", std::string()) == "atr") most = std::max(most, (4 * stop.value("period", 0) + 2) * base);
  }
  return most;
}

}  // namespace tavro::rules::evaluate

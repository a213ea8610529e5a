#pragma once
// A condition of the rules compiled against a series book, evaluated at a base candle's close.
#include <nlohmann/json.hpp>
#include <optional>

#include "rules/evaluate/series_book.h"

namespace tavro::rules::evaluate {

enum class Op { gt, ge, lt, le, crossesAbove, crossesBelow };

struct Condition {
  bool judgment = false;  // never evaluated by the engine
  OperandRef left, right;
  Op op = Op::gt;
};

Condition compileCondition(SeriesBook& book, const nlohmann::json& condition);

// Whether a numeric condition holds at the close of base candle `i`; nothing when a value it needs
// does not exist yet (nor for a judgement).
std::optional<bool> holds(const Condition& c, std::size_t i);

}  // namespace tavro::rules::evaluate

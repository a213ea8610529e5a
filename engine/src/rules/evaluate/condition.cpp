/*
 * Turns a condition's JSON into two operand references and an operator once, so that evaluating it
 * at a candle needs no JSON. The answer has three states: true, false, or nothing when it cannot
 * be decided.
 */
#include "rules/evaluate/condition.h"

#include <cmath>

namespace tavro::rules::evaluate {

namespace {
Op opOf(const std::string& op) {
  if (op == ">") return Op::gt;
  if (op == ">=") return Op::ge;
  if (op == "<") return Op::lt;
  if (op == "<=") return Op::le;
  if (op == "crosses_above") return Op::crossesAbove;
  return Op::crossesBelow;
}
}  // namespace

Condition compileCondition(SeriesBook& book, const nlohmann::json& condition) {
  Condition c;
  if (condition.contains("judgment")) {
    c.judgment = true;
    return c;
  }
  c.left = book.operand(condition.at("left"));
  c.right = book.operand(condition.at("right"));
  c.op = opOf(condition.at("op").get<std::string>());
  return c;
}

std::optional<bool> holds(const Condition& c, std::size_t i) {
  if (c.judgment) return std::nullopt;
  const double l = c.left.at(i), r = c.right.at(i);
  // Comparisons with NaN are false, which would pass a missing value off as a failed condition.
  if (std::isnan(l) || std::isnan(r)) return std::nullopt;
  switch (c.op) {
    case Op::gt: return l > r;
    case Op::ge: return l >= r;
    case Op::lt: return l < r;
    case Op::le: return l <= r;
    case Op::crossesAbove:
    case Op::crossesBelow: {
      if (i == 0) return std::nullopt;
      const double pl = c.left.at(i - 1), pr = c.right.at(i - 1);
      if (std::isnan(pl) || std::isnan(pr)) return std::nullopt;
      // The previous close may touch the level, the current one must be beyond it: against 11, 10
      // then 11 is no cross above, 11 then 12 is.
      return c.op == Op::crossesAbove ? (pl <= pr && l > r) : (pl >= pr && l < r);
    }
  }
  return std::nullopt;
}

}  // namespace tavro::rules::evaluate

#pragma once
#include <optional>

#include "decimal/decimal.h"

namespace tavro::decimal {

// Exact arithmetic over Decimal: every result is either exact or rounded half away from zero to
// the scale asked for, and nullopt when it does not fit 64-bit units.
int compare(const Decimal& a, const Decimal& b);  // -1, 0, 1
std::optional<Decimal> add(const Decimal& a, const Decimal& b);
std::optional<Decimal> subtract(const Decimal& a, const Decimal& b);
Decimal negate(const Decimal& a);
std::optional<Decimal> multiply(const Decimal& a, const Decimal& b, int scale);
// nullopt also for a zero divisor.
std::optional<Decimal> divide(const Decimal& a, const Decimal& b, int scale);
bool isZero(const Decimal& a);
bool isNegative(const Decimal& a);

}  // namespace tavro::decimal

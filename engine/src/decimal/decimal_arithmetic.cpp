/*
 * Computes on Decimal through 128-bit integers, which leave room for aligned scales and for
 * products of two 64-bit units. Surplus digits go through roundedQuotient, and fit then narrows
 * the wide result to a Decimal, or to nullopt when it exceeds 64 bits.
 */
#include "decimal/decimal_arithmetic.h"

#include <limits>

namespace tavro::decimal {

namespace {

__extension__ typedef __int128 Wide;  // products of two 64-bit units

Wide pow10(int n) {
    Wide p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

std::optional<Decimal> fit(Wide units, int scale) {
    if (units > std::numeric_limits<std::int64_t>::max() ||
        units < std::numeric_limits<std::int64_t>::min())
        return std::nullopt;
    return Decimal(static_cast<std::int64_t>(units), scale);
}

// units / divisor, rounded half away from zero (divisor > 0).
Wide roundedQuotient(Wide units, Wide divisor) {
    // Rounding the magnitude sends both signs away from zero: -25 / 10 gives 2 remainder 5, so 3,
    // then -3.
    const Wide magnitude = units < 0 ? -units : units;
    Wide q = magnitude / divisor;
    if ((magnitude % divisor) * 2 >= divisor) ++q;
    return units < 0 ? -q : q;
}

// The digits of a wide value beyond 36 would overflow; 36 is the largest scale a product reaches.
constexpr int kMaxWideScale = 36;

}  // namespace

int compare(const Decimal& a, const Decimal& b) {
    // Raising the smaller scale to the larger loses nothing: 1.5 against 1.45 compares 150 with
    // 145.
    const int s = a.scale() > b.scale() ? a.scale() : b.scale();
    const Wide x = Wide(a.units()) * pow10(s - a.scale());
    const Wide y = Wide(b.units()) * pow10(s - b.scale());
    return x < y ? -1 : (x > y ? 1 : 0);
}

std::optional<Decimal> add(const Decimal& a, const Decimal& b) {
    const int s = a.scale() > b.scale() ? a.scale() : b.scale();
    return fit(Wide(a.units()) * pow10(s - a.scale()) + Wide(b.units()) * pow10(s - b.scale()), s);
}

std::optional<Decimal> subtract(const Decimal& a, const Decimal& b) {
    return add(a, negate(b));
}

Decimal negate(const Decimal& a) {
    // The most negative units have no positive twin; no market value comes near it.
    if (a.units() == std::numeric_limits<std::int64_t>::min()) return a;
    return Decimal(-a.units(), a.scale());
}

std::optional<Decimal> multiply(const Decimal& a, const Decimal& b, int scale) {
    if (scale < 0 || scale > Decimal::maxScale) return std::nullopt;
    const Wide product = Wide(a.units()) * Wide(b.units());
    const int s = a.scale() + b.scale();
    // 1.25 × 0.5 at scale 2: 125 × 5 = 625 at scale 3, divided by 10 and rounded to 63, so 0.63.
    if (s >= scale) return fit(roundedQuotient(product, pow10(s - scale)), scale);
    const Wide grown = product * pow10(scale - s);
    if (grown / pow10(scale - s) != product) return std::nullopt;
    return fit(grown, scale);
}

std::optional<Decimal> divide(const Decimal& a, const Decimal& b, int scale) {
    if (b.units() == 0 || scale < 0 || scale > Decimal::maxScale) return std::nullopt;
    // a/b at `scale`: a.units × 10^(scale + b.scale − a.scale) / b.units.
    const int shift = scale + b.scale() - a.scale();
    Wide numerator = a.units();
    Wide divisor = b.units();
    // 1 / 3 at scale 2 has shift 2: 100 / 3 rounds to 33, so 0.33. A negative shift grows the
    // divisor instead, so no digit of the numerator is dropped before the rounding.
    if (shift >= 0) {
        // Keeps the power at 10^18 or less, so the 64-bit numerator times it stays within 128
        // bits.
        if (shift > kMaxWideScale - 18) return std::nullopt;
        numerator *= pow10(shift);
    } else {
        divisor *= pow10(-shift);
    }
    // roundedQuotient needs a positive divisor; flipping both signs leaves the quotient unchanged.
    if (divisor < 0) {
        divisor = -divisor;
        numerator = -numerator;
    }
    return fit(roundedQuotient(numerator, divisor), scale);
}

bool isZero(const Decimal& a) { return a.units() == 0; }
bool isNegative(const Decimal& a) { return a.units() < 0; }

}  // namespace tavro::decimal

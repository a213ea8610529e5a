/*
 * Converts between decimal text and 64-bit units with a scale, and changes that scale without
 * floating point. parse and appendText work digit by digit, rescaled multiplies or divides by a
 * power of ten, and equality compares trimmed forms. A bad scale throws in the constructor, while
 * parse and rescaled answer nullopt for what they cannot represent.
 */
#include "decimal/decimal.h"

#include <limits>
#include <stdexcept>

namespace tavro::decimal {

namespace {
// Fits 64 bits up to n = 18, the widest gap between two valid scales.
constexpr std::int64_t pow10(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}
}  // namespace

Decimal::Decimal(std::int64_t units, int scale) : units_(units), scale_(scale) {
    if (scale < 0 || scale > maxScale) throw std::invalid_argument("decimal scale out of range");
}

std::optional<Decimal> Decimal::parse(std::string_view t) {
    bool negative = false;
    if (!t.empty() && t[0] == '-') {
        negative = true;
        t.remove_prefix(1);
    }
    if (t.empty()) return std::nullopt;
    const auto dot = t.find('.');
    const auto whole = t.substr(0, dot);
    const auto frac = dot == t.npos ? std::string_view() : t.substr(dot + 1);
    // A dot needs digits on both sides: ".5" and "5." are refused.
    if (whole.empty() || (dot != t.npos && frac.empty()) || frac.size() > maxScale)
        return std::nullopt;
    // Magnitudes accumulate as negatives so the most negative value parses too.
    std::int64_t units = 0;
    constexpr auto lowest = std::numeric_limits<std::int64_t>::min();
    for (const auto part : {whole, frac})
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            // The first test keeps units * 10 in range, so the second can check for room for the
            // digit without overflowing.
            if (units < lowest / 10 || units * 10 < lowest + (c - '0')) return std::nullopt;
            units = units * 10 - (c - '0');
        }
    if (!negative) {
        if (units == lowest) return std::nullopt;
        units = -units;
    }
    return Decimal(units, static_cast<int>(frac.size()));
}

std::string Decimal::text() const {
    std::string out;
    appendText(out);
    return out;
}

void Decimal::appendText(std::string& out) const {
    // Digits right to left into a fixed buffer, from an unsigned magnitude so the most negative
    // units print too.
    auto magnitude =
        units_ < 0 ? 0 - static_cast<std::uint64_t>(units_) : static_cast<std::uint64_t>(units_);
    char buf[48];
    char* p = buf + sizeof buf;
    int written = 0;
    // Running until written exceeds the scale pads with zeros: 5 units at scale 2 give '5', '0',
    // then '.' and '0', read as "0.05".
    while (magnitude || written <= scale_) {
        if (written == scale_ && scale_ > 0) *--p = '.';
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
        ++written;
    }
    if (units_ < 0) *--p = '-';
    out.append(p, buf + sizeof buf);
}

Decimal Decimal::trimmed() const {
    auto u = units_;
    int s = scale_;
    // Zero goes down to scale 0, which makes 0.00 equal to 0.
    while (s > 0 && u % 10 == 0) {
        u /= 10;
        --s;
    }
    return Decimal(u, s);
}

std::optional<Decimal> Decimal::rescaled(int scale) const {
    if (scale < 0 || scale > maxScale) return std::nullopt;
    if (scale >= scale_) {
        const auto f = pow10(scale - scale_);
        // The limits are divided by f because the product itself could overflow.
        if (units_ > std::numeric_limits<std::int64_t>::max() / f ||
            units_ < std::numeric_limits<std::int64_t>::min() / f)
            return std::nullopt;
        return Decimal(units_ * f, scale);
    }
    const auto f = pow10(scale_ - scale);
    auto q = units_ / f;
    const auto r = units_ % f;
    // Division truncates toward zero and r keeps the sign: 1.25 to scale 1 has q = 12, r = 5 and
    // becomes 1.3, while -1.25 becomes -1.3.
    if (r * 2 >= f)
        ++q;
    else if (r * 2 <= -f)
        --q;
    return Decimal(q, scale);
}

bool Decimal::operator==(const Decimal& o) const {
    const auto a = trimmed();
    const auto b = o.trimmed();
    return a.units_ == b.units_ && a.scale_ == b.scale_;
}

}  // namespace tavro::decimal

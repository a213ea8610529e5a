#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavro::decimal {

// An exact decimal: `units` × 10^-`scale`. Market values are computed in whole ticks and shown
// from them, so no binary fraction ever reaches a text.
class Decimal {
  public:
    static constexpr int maxScale = 18;

    constexpr Decimal() = default;
    // Throws std::invalid_argument for a scale outside [0, 18].
    Decimal(std::int64_t units, int scale);

    // "123.4500" style texts: optional '-', digits, optional '.' and digits (at most 18).
    static std::optional<Decimal> parse(std::string_view text);

    std::int64_t units() const { return units_; }
    int scale() const { return scale_; }

    // Every digit of the scale is written ("1.50" at scale 2); `trimmed()` drops trailing zeros.
    std::string text() const;
    // The same text added at the end of `out`, without a string of its own (for long answers).
    void appendText(std::string& out) const;
    Decimal trimmed() const;
    // The same value at another scale: exact when widening; when narrowing, rounded half away from
    // zero. nullopt if the result does not fit.
    std::optional<Decimal> rescaled(int scale) const;

    bool operator==(const Decimal& o) const;  // by value: 1.50 == 1.5
    auto operator<=>(const Decimal& o) const = delete;

  private:
    std::int64_t units_ = 0;
    int scale_ = 0;
};

}  // namespace tavro::decimal

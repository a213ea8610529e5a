/*
 * Holds compile-time word lists for the choices a rule can name, and one lookup that tests a
 * string against any of them. Matching is exact and case-sensitive: "long" is in kSides, "Long" is
 * not. Each count is written by hand, and a count above the number of words leaves an empty view
 * at the end, which would make the lookup accept "".
 */
#pragma once
// The words of the rules format: every enumerated value the validator accepts.
#include <array>
#include <string_view>

namespace tavro::rules {

inline constexpr std::array<std::string_view, 2> kSides = {"long", "short"};
inline constexpr std::array<std::string_view, 6> kOperators = {
    ">", ">=", "<", "<=", "crosses_above", "crosses_below"};
inline constexpr std::array<std::string_view, 5> kCandleFields = {"open", "high", "low", "close",
                                                                  "volume"};
inline constexpr std::array<std::string_view, 4> kPriceSources = {"open", "high", "low", "close"};
inline constexpr std::array<std::string_view, 9> kIndicators = {
    "sma", "ema", "rsi", "macd", "bollinger", "atr", "donchian", "volume_sma", "change"};
inline constexpr std::array<std::string_view, 3> kMacdLines = {"macd", "signal", "histogram"};
inline constexpr std::array<std::string_view, 3> kBands = {"upper", "middle", "lower"};
inline constexpr std::array<std::string_view, 2> kDirections = {"above", "below"};
inline constexpr std::array<std::string_view, 3> kStopKinds = {"percent", "atr", "level"};
inline constexpr std::array<std::string_view, 4> kTargetKinds = {"r", "percent", "level", "line"};

// N is deduced from the list passed in, so lists of different lengths share this one scan.
template <std::size_t N>
constexpr bool oneOf(const std::array<std::string_view, N>& values, std::string_view value) {
    for (auto v : values)
        if (v == value) return true;
    return false;
}

}  // namespace tavro::rules

/*
 * Turns JSON numbers into plain decimal text and that text into its French spelling. Integers and
 * doubles are both reduced to a sign, a digit string and a power of ten, and from_scientific alone
 * places the decimal point and counts the digits. frenchNumber works on the resulting text, not on
 * the number.
 */
#include "rules/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace tavro::rules {
namespace {

// Builds the plain text of digits × 10^(exponent − digits.size() + 1), the digits having no
// leading or trailing zero.
DecimalText from_scientific(bool negative, std::string digits, int exponent) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    if (digits == "0") return {"0", 1, 0};
    DecimalText out;
    out.significant = static_cast<int>(digits.size());
    const int point = exponent + 1;  // digits before the decimal point
    std::string text;
    // point decides the layout. Digits "12" with exponent -4 give point -3 and "0.00012"; "125"
    // with exponent 1 gives point 2 and "12.5"; "12" with exponent 3 gives point 4 and "1200".
    if (point <= 0) {
        text = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
    } else if (point >= out.significant) {
        text = digits + std::string(static_cast<std::size_t>(point - out.significant), '0');
    } else {
        text = digits.substr(0, static_cast<std::size_t>(point)) + "." +
               digits.substr(static_cast<std::size_t>(point));
    }
    // For 1200 this is 2 - 4, hence the floor at zero.
    out.decimals = std::max(0, out.significant - point);
    out.text = negative ? "-" + text : text;
    return out;
}

DecimalText from_integer(bool negative, std::uint64_t magnitude) {
    if (magnitude == 0) return {"0", 1, 0};
    std::string digits = std::to_string(magnitude);
    const int exponent = static_cast<int>(digits.size()) - 1;
    return from_scientific(negative, std::move(digits), exponent);
}

}  // namespace

std::optional<DecimalText> decimalText(const nlohmann::json& number) {
    // Unsigned comes first because is_number_integer is also true for unsigned values, and the
    // largest do not fit in int64_t.
    if (number.is_number_unsigned()) return from_integer(false, number.get<std::uint64_t>());
    if (number.is_number_integer()) {
        const auto value = number.get<std::int64_t>();
        // Negating in unsigned arithmetic also works for the smallest int64_t, whose opposite does
        // not fit in the signed type.
        const auto magnitude = value < 0 ? std::uint64_t(0) - static_cast<std::uint64_t>(value)
                                         : static_cast<std::uint64_t>(value);
        return from_integer(value < 0, magnitude);
    }
    if (!number.is_number_float()) return std::nullopt;
    const double value = number.get<double>();
    if (!std::isfinite(value)) return std::nullopt;
    // Also catches -0.0, which compares equal to zero, so no "-0" is written.
    if (value == 0.0) return DecimalText{"0", 1, 0};
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // Shortest round-trip form: [-]d[.ddd]e±xx
    const bool negative = text.front() == '-';
    const auto e = text.find('e');
    std::string digits;
    for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
        if (c != '.') digits += c;
    int exponent = 0;
    const auto exp_text = text.substr(e + 1);
    // from_chars accepts a minus sign but not a plus, so the plus is skipped.
    std::from_chars(exp_text.data() + (exp_text.front() == '+' ? 1 : 0),
                    exp_text.data() + exp_text.size(), exponent);
    return from_scientific(negative, std::move(digits), exponent);
}

std::string frenchNumber(const std::string& decimal) {
    std::string out;
    for (char c : decimal) {
        if (c == '-')
            out += "\u2212";
        else if (c == '.')
            out += ',';
        else
            out += c;
    }
    return out;
}

}  // namespace tavro::rules

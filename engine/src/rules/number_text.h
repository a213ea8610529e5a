#pragma once
// Numbers of the rules as exact decimal texts.
//
// The rules carry plain JSON numbers (the interface reads `sizing.riskPct` as one). A number the
// validator accepts has at most 15 significant digits, so the shortest text that reads back as the
// same double is exactly the decimal that was written: that text, without exponent, is the number's
// one spelling in the canonical form and the source of every figure in the French lines.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace tavro::rules {

struct DecimalText {
    std::string text;     // "-12.5", "0.0001", "30": no exponent, no trailing zero, no "-0"
    int significant = 0;  // significant digits (1 for zero)
    int decimals = 0;     // digits after the point
};

// The decimal text of a JSON number; nothing for a non-number or a non-finite value.
std::optional<DecimalText> decimalText(const nlohmann::json& number);

// The French spelling of a decimal text: decimal comma, "−" (U+2212) for negatives.
std::string frenchNumber(const std::string& decimal);

}  // namespace tavro::rules

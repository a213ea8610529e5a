/*
 * Checks how JSON numbers become text: decimalText gives a plain decimal spelling with its digit
 * counts, or nothing when the value is not a finite number, and frenchNumber changes such a
 * spelling to French typography. The first is tested with a table of cases, the other paths with
 * direct calls.
 */
#include "rules/number_text.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

namespace tavro::rules {
namespace {

using nlohmann::json;

struct NumberCase {
    const char* json_text;
    const char* text;
    // Digits left once leading and trailing zeros are dropped: 1 for 30, 5 for 123.45.
    int significant;
    int decimals;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.json_text; }

class DecimalTextCase : public ::testing::TestWithParam<NumberCase> {};

TEST_P(DecimalTextCase, SpellsTheNumberExactly) {
    const auto decimal = decimalText(json::parse(GetParam().json_text));
    // Stops on an empty result, since the checks below dereference it.
    ASSERT_TRUE(decimal) << GetParam().json_text;
    EXPECT_EQ(decimal->text, GetParam().text) << GetParam().json_text;
    EXPECT_EQ(decimal->significant, GetParam().significant) << GetParam().json_text;
    EXPECT_EQ(decimal->decimals, GetParam().decimals) << GetParam().json_text;
}

// Equal values must share one spelling, so 30, 30.0 and 3e1 all give "30", and -0.0 loses its
// sign. -1.25e-3 becomes -0.00125, with 3 significant digits and 5 decimals. The 20-digit integer
// is the largest unsigned 64-bit value, which a detour through double would round.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecimalTextCase,
    ::testing::Values(NumberCase{"30", "30", 1, 0}, NumberCase{"30.0", "30", 1, 0},
                      NumberCase{"3e1", "30", 1, 0}, NumberCase{"3.0E+1", "30", 1, 0},
                      NumberCase{"0.1", "0.1", 1, 1}, NumberCase{"0.10", "0.1", 1, 1},
                      NumberCase{"123.4500", "123.45", 5, 2}, NumberCase{"1e-7", "0.0000001", 1, 7},
                      NumberCase{"1e21", "1000000000000000000000", 1, 0},
                      NumberCase{"-0.0", "0", 1, 0}, NumberCase{"0", "0", 1, 0},
                      NumberCase{"-42", "-42", 2, 0}, NumberCase{"-1.25e-3", "-0.00125", 3, 5},
                      NumberCase{"18446744073709551615", "18446744073709551615", 20, 0},
                      NumberCase{"-9223372036854775808", "-9223372036854775808", 19, 0},
                      NumberCase{"0.123456789012345", "0.123456789012345", 15, 15},
                      NumberCase{"65432.1", "65432.1", 6, 1}));

TEST(DecimalText, RefusesWhatIsNotAFiniteNumber) {
    // A string stays refused even when its content reads as a number.
    EXPECT_FALSE(decimalText(json("1")));
    EXPECT_FALSE(decimalText(json(nullptr)));
    EXPECT_FALSE(decimalText(json(std::numeric_limits<double>::infinity())));
    EXPECT_FALSE(decimalText(json(std::numeric_limits<double>::quiet_NaN())));
}

TEST(FrenchNumber, UsesTheDecimalCommaAndTheMinusSign) {
    // The ASCII hyphen becomes U+2212, the true minus sign.
    EXPECT_EQ(frenchNumber("-1.5"), "\u22121,5");
    EXPECT_EQ(frenchNumber("30"), "30");
    EXPECT_EQ(frenchNumber("0.0001"), "0,0001");
}

}  // namespace
}  // namespace tavro::rules

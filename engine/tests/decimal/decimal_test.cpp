/*
 * Pins the decimal value type to an integer count of units plus a scale, so 150 units at scale 2
 * read 1.50. Two tables drive writing and parsing, and an accepted text must come back unchanged;
 * single calls then cover rescaling, equality and trimming.
 */
#include "decimal/decimal.h"

#include <gtest/gtest.h>

using tavro::decimal::Decimal;

TEST(Decimal, WritesEveryDigitOfItsScale) {
    const struct {
        std::int64_t units;
        int scale;
        const char* text;
    } cases[] = {
        {0, 0, "0"},
        {0, 3, "0.000"},
        {5, 2, "0.05"},
        {150, 2, "1.50"},
        {-5, 2, "-0.05"},
        {-150, 1, "-15.0"},
        {650000, 1, "65000.0"},
        {1, 18, "0.000000000000000001"},
        {INT64_MAX, 0, "9223372036854775807"},
        {INT64_MIN, 4, "-922337203685477.5808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decimal(c.units, c.scale).text(), c.text) << c.units << "e-" << c.scale;
}

TEST(Decimal, ParsesOnlyPlainDecimalTexts) {
    const struct {
        const char* text;
        bool ok;
        std::int64_t units;
        int scale;
    } cases[] = {
        {"1.50", true, 150, 2},
        {"-0.05", true, -5, 2},
        {"42", true, 42, 0},
        {"-9223372036854775808", true, INT64_MIN, 0},
        {"9223372036854775808", false, 0, 0},
        {"", false, 0, 0},
        {"-", false, 0, 0},
        {".5", false, 0, 0},
        {"5.", false, 0, 0},
        {"1e5", false, 0, 0},
        {"1,5", false, 0, 0},
        {" 1", false, 0, 0},
        {"0.0000000000000000001", false, 0, 0},
    };
    for (const auto& c : cases) {
        const auto d = Decimal::parse(c.text);
        ASSERT_EQ(d.has_value(), c.ok) << c.text;
        if (d) {
            EXPECT_EQ(d->units(), c.units) << c.text;
            EXPECT_EQ(d->scale(), c.scale) << c.text;
            // Trailing zeros carry the scale, so 1.50 must return as 1.50 and not as 1.5.
            EXPECT_EQ(d->text(), c.text);
        }
    }
}

TEST(Decimal, RescalesExactlyOrRoundsHalfAwayFromZero) {
    EXPECT_EQ(Decimal(15, 1).rescaled(3)->text(), "1.500");
    // 1.25 lies halfway between 1.2 and 1.3 and moves away from zero, as does its negative; 1.24
    // is under half and goes down.
    EXPECT_EQ(Decimal(125, 2).rescaled(1)->text(), "1.3");
    EXPECT_EQ(Decimal(-125, 2).rescaled(1)->text(), "-1.3");
    EXPECT_EQ(Decimal(124, 2).rescaled(1)->text(), "1.2");
    // One more decimal multiplies the units by ten, which a 64-bit integer can't hold here, so the
    // result is empty.
    EXPECT_FALSE(Decimal(INT64_MAX, 0).rescaled(1).has_value());
    EXPECT_TRUE(Decimal(150, 2) == Decimal(15, 1));
    EXPECT_EQ(Decimal(1500, 3).trimmed().text(), "1.5");
}

/*
 * Checks the version parser and the comparison of its results. One test separates accepted from
 * refused spellings, the other walks a rising list and compares neighbours.
 */
#include "core/semantic_version.h"

#include <gtest/gtest.h>

namespace tavro {
namespace {

TEST(SemanticVersion, ParsesStrictly) {
    // Each must come back unchanged from text(), build part included. The last one holds 2^64 - 1,
    // the largest 64-bit number; one more is refused below and does not wrap round to 0.
    for (const char* good : {"0.1.20", "1.0.0", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1",
                             "1.0.0-0.3.7", "1.0.0-x-y-z.--", "1.0.0+20130313144700",
                             "1.0.0-beta+exp.sha.5114f85", "18446744073709551615.0.0"}) {
        auto v = parse_semantic_version(good);
        ASSERT_TRUE(v) << good;
        EXPECT_EQ(v->text(), good);
    }
    // Leading zeros are refused in the three numbers and in a numeric pre-release part such as
    // "-01", though a lone 0 is fine, as in "1.0.0-0.3.7" above.
    for (const char* bad : {"",
                            "1",
                            "1.2",
                            "1.2.3.4",
                            "v1.2.3",
                            " 1.2.3",
                            "1.2.3 ",
                            "01.2.3",
                            "1.02.3",
                            "1.2.03",
                            "1.2.3-",
                            "1.2.3-01",
                            "1.2.3-a..b",
                            "1.2.3+",
                            "1.2.3+a..b",
                            "1.2.3-a$",
                            "-1.2.3",
                            "1.2.x",
                            "18446744073709551616.0.0",
                            "1.2.3-+"}) {
        EXPECT_FALSE(parse_semantic_version(bad)) << bad;
    }
}

TEST(SemanticVersion, OrdersByPrecedence) {
    // Numeric parts compare as numbers, so 0.2.0 comes before 0.10.0 and beta.2 before beta.11,
    // where text order would reverse both. A number sorts before a word (alpha.1, alpha.beta), and
    // a pre-release before its release.
    const char* rising[] = {"0.1.20",
                            "0.1.21",
                            "0.2.0",
                            "0.10.0",
                            "1.0.0-alpha",
                            "1.0.0-alpha.1",
                            "1.0.0-alpha.beta",
                            "1.0.0-beta",
                            "1.0.0-beta.2",
                            "1.0.0-beta.11",
                            "1.0.0-rc.1",
                            "1.0.0",
                            "2.0.0",
                            "10.0.0"};
    for (std::size_t i = 0; i + 1 < std::size(rising); ++i) {
        auto a = *parse_semantic_version(rising[i]), b = *parse_semantic_version(rising[i + 1]);
        EXPECT_LT(a, b) << rising[i] << " < " << rising[i + 1];
        EXPECT_GT(b, a) << rising[i + 1] << " > " << rising[i];
    }
    // Build metadata takes no part in the comparison, so equal versions can have different texts.
    EXPECT_EQ(*parse_semantic_version("1.0.0+build.1"), *parse_semantic_version("1.0.0+build.2"));
}

}  // namespace
}  // namespace tavro

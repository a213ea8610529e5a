/*
 * Pins down how a trade's figures (R, net R, result in percent, duration) come out of its field
 * values. tradeVersion builds a template whose fields are recognisable by role alone, and two
 * tables of cases pass through computeFigures with it. The first table covers which inputs give
 * which figure, the second the rounding of decimals. A last test checks how a side option is
 * turned into a direction.
 */
#include <gtest/gtest.h>

#include "journal/journal_figures.h"

namespace tavro::journal {
namespace {

using nlohmann::json;

// The label repeats the id, so a figure can be found only through the field's role. The cases
// below use these ids directly: 1 side, 2 entry, 3 stop, 4 exit, 5 size, 6 fees, 7 funding, 8 risk
// amount, 9 pnl, a and b the opening and closing times.
TemplateVersion tradeVersion() {
    TemplateVersion v;
    auto add = [&v](const char* id, const char* type, const char* role) {
        TemplateField f;
        f.id = id;
        f.label = id;
        f.type = type;
        f.role = role;
        if (std::string(role) == "side") f.options = std::vector<FieldOption>{{"long", "Achat"}, {"short", "Vente"}};
        v.fields.push_back(f);
    };
    add("f00000001", "choice", "side");
    add("f00000002", "price", "entry_price");
    add("f00000003", "price", "stop_price");
    add("f00000004", "price", "exit_price");
    add("f00000005", "number", "size");
    add("f00000006", "number", "fees");
    add("f00000007", "number", "funding");
    add("f00000008", "number", "risk_amount");
    add("f00000009", "number", "pnl");
    add("f0000000a", "datetime", "opened_at");
    add("f0000000b", "datetime", "closed_at");
    v.isTrade = true;
    return v;
}

// An empty optional means that the figure must be absent, which is not the same as zero.
struct Case {
    const char* name;
    json values;
    std::optional<double> r, rNet, resultPct;
    std::optional<std::int64_t> durationMs;
};

TEST(JournalFigures, ComputesEachFigureFromTheRoles) {
    const auto v = tradeVersion();
    // With prices, R is the gain over the distance to the stop: the short winner gives (100 - 94)
    // / (104 - 100) = 1.5. Net R takes the costs off the gain: (20 * 2 - 3 - 1) / (10 * 2) = 1.8.
    // Without a stop, pnl over the risk amount stands in: 75 / 50 = 1.5, and (75 - 5) / 50 = 1.4
    // net. Net R stays empty when neither fees nor funding is given.
    const std::vector<Case> cases{
        {"long winner", {{"f00000001", "long"}, {"f00000002", 100}, {"f00000003", 95}, {"f00000004", 110}},
         2.0, std::nullopt, 10.0, std::nullopt},
        {"short winner", {{"f00000001", "short"}, {"f00000002", 100}, {"f00000003", 104}, {"f00000004", 94}},
         1.5, std::nullopt, 6.0, std::nullopt},
        {"long loser at the stop", {{"f00000001", "long"}, {"f00000002", 100}, {"f00000003", 95}, {"f00000004", 95}},
         -1.0, std::nullopt, -5.0, std::nullopt},
        {"binary fraction stays exact", {{"f00000001", "long"}, {"f00000002", 1.0}, {"f00000003", 0.9}, {"f00000004", 1.1}},
         1.0, std::nullopt, 10.0, std::nullopt},
        {"fees and funding over the size", {{"f00000001", "long"}, {"f00000002", 100}, {"f00000003", 90},
                                            {"f00000004", 120}, {"f00000005", 2}, {"f00000006", 3}, {"f00000007", 1}},
         2.0, 1.8, 20.0, std::nullopt},
        {"no stop: pnl over risk", {{"f00000001", "long"}, {"f00000002", 100}, {"f00000004", 103},
                                     {"f00000008", 50}, {"f00000009", 75}},
         1.5, std::nullopt, 3.0, std::nullopt},
        {"pnl over risk with fees", {{"f00000008", 50}, {"f00000009", 75}, {"f00000006", 5}}, 1.5, 1.4,
         std::nullopt, std::nullopt},
        {"stop equal to entry gives no R", {{"f00000001", "long"}, {"f00000002", 100}, {"f00000003", 100}, {"f00000004", 101}},
         std::nullopt, std::nullopt, 1.0, std::nullopt},
        {"no side gives no R", {{"f00000002", 100}, {"f00000003", 95}, {"f00000004", 110}}, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"duration", {{"f0000000a", 1000}, {"f0000000b", 3601000}}, std::nullopt, std::nullopt, std::nullopt, 3600000},
        {"closing before opening gives no duration", {{"f0000000a", 5000}, {"f0000000b", 1000}}, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = computeFigures(v, c.values);
        // The comparison is exact, with no tolerance. In doubles, 1.0 - 0.9 and 1.1 - 1.0 differ
        // slightly, so the binary fraction case would fail on a plain division.
        EXPECT_EQ(got.r, c.r) << c.name;
        EXPECT_EQ(got.rNet, c.rNet) << c.name;
        EXPECT_EQ(got.resultPct, c.resultPct) << c.name;
        EXPECT_EQ(got.durationMs, c.durationMs) << c.name;
    }
}

// Inputs written with a 5 in the ninth decimal sit just below it in binary (1.000000005 is
// 1.00000000499999997…): a binary computation rounds them down, the decimal one away from zero.
TEST(JournalFigures, RoundsTheWrittenDecimalsNotTheirBinaryNeighbours) {
    const auto v = tradeVersion();
    // Results are rounded to eight decimals. In the net case over the size, (2 * 1 - 0.999999995)
    // / 1 = 1.000000005, which must become 1.00000001. Over the risk amount the cost is
    // 0.999999995 / 1, taken from an R of 2, with the same result. The duration is 1000.75 - 0.25
    // = 1000.5, so 1001.
    const std::vector<Case> cases{
        {"pnl over risk", {{"f00000008", 1}, {"f00000009", 1.000000005}}, 1.00000001, std::nullopt,
         std::nullopt, std::nullopt},
        {"priced long", {{"f00000001", "long"}, {"f00000002", 100}, {"f00000003", 99}, {"f00000004", 101.000000005}},
         1.00000001, std::nullopt, 1.00000001, std::nullopt},
        {"priced short, away from zero", {{"f00000001", "short"}, {"f00000002", 100}, {"f00000003", 101},
                                          {"f00000004", 98.999999995}},
         1.00000001, std::nullopt, 1.00000001, std::nullopt},
        {"net of fees over the size", {{"f00000001", "long"}, {"f00000002", 10}, {"f00000003", 9}, {"f00000004", 12},
                                       {"f00000005", 1}, {"f00000006", 0.999999995}},
         2.0, 1.00000001, 20.0, std::nullopt},
        {"net of fees over the risk amount", {{"f00000001", "long"}, {"f00000002", 10}, {"f00000003", 9},
                                              {"f00000004", 12}, {"f00000008", 1}, {"f00000006", 0.999999995}},
         2.0, 1.00000001, 20.0, std::nullopt},
        {"tiny values written with an exponent", {{"f00000008", 0.000001}, {"f00000009", 1.5e-6}}, 1.5,
         std::nullopt, std::nullopt, std::nullopt},
        {"half a millisecond rounds away from zero", {{"f0000000a", 0.25}, {"f0000000b", 1000.75}}, std::nullopt,
         std::nullopt, std::nullopt, 1001},
    };
    for (const auto& c : cases) {
        const auto got = computeFigures(v, c.values);
        EXPECT_EQ(got.r, c.r) << c.name;
        EXPECT_EQ(got.rNet, c.rNet) << c.name;
        EXPECT_EQ(got.resultPct, c.resultPct) << c.name;
        EXPECT_EQ(got.durationMs, c.durationMs) << c.name;
    }
}

TEST(JournalFigures, ReadsTheSideFromItsOptionLabel) {
    TemplateField side;
    side.options = std::vector<FieldOption>{{"o1", "Achat"}, {"o2", "Vente"}, {"o3", "Autre"}};
    // The ids o1 to o3 say nothing, so the direction comes from the label: 1 for a purchase, -1
    // for a sale, 0 when the label is neither.
    EXPECT_EQ(sideDirection(side, "o1"), 1);
    EXPECT_EQ(sideDirection(side, "o2"), -1);
    EXPECT_EQ(sideDirection(side, "o3"), 0);
    // No option has this id; the value itself is then read as a direction.
    EXPECT_EQ(sideDirection(side, "long"), 1);
}

}  // namespace
}  // namespace tavro::journal

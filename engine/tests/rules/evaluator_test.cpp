/*
 * Asks RuleEvaluator about conditions and operands written as JSON, on small candle sets whose
 * closes are known. An evaluator takes the base interval and the candles of each interval, then
 * answers by the index of a base candle, with nullopt where there is no answer. Operands can also
 * be prepared, settled together and read by handle; both ways are compared with the plain
 * indicator functions.
 */
#include "rules/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tavro::rules {
namespace {

using nlohmann::json;

constexpr std::int64_t kHour = 3600 * 1000;

// Candle i opens at i hours, with its high 1 above and its low 1 below the close, so expected
// values follow from the closes alone.
Candles hourly(const Series& closes) {
    Candles c;
    for (std::size_t i = 0; i < closes.size(); ++i) {
        c.t.push_back(static_cast<std::int64_t>(i) * kHour);
        c.open.push_back(closes[i]);
        c.high.push_back(closes[i] + 1);
        c.low.push_back(closes[i] - 1);
        c.close.push_back(closes[i]);
        c.volume.push_back(100);
    }
    return c;
}

struct HoldsCase {
    const char* condition;
    std::size_t index;
    std::optional<bool> holds;
};

void PrintTo(const HoldsCase& c, std::ostream* os) { *os << c.condition << " at " << c.index; }

class Holds : public ::testing::TestWithParam<HoldsCase> {};

// A cross also looks at the previous close: 4 to 3 crosses below 3.5 at index 2, 3 to 2 was
// already below at index 3, and index 0 has no previous close, hence nullopt. Going from 2 to 3
// does not cross above 3, since reaching the level is not passing it. At index 3 the high is 3 and
// the scaled average 3 × 1.2 = 3.6, so <= holds. A judgment in words gives nullopt, neither true
// nor false.
TEST_P(Holds, AtTheClose) {
    const auto candles = hourly({5, 4, 3, 2, 3});
    RuleEvaluator e("1h", {{"1h", candles}});
    EXPECT_EQ(e.holds(json::parse(GetParam().condition), GetParam().index), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Holds,
    ::testing::Values(
        HoldsCase{R"({"left":{"candle":"close"},"op":"crosses_below","right":3.5})", 2, true},
        HoldsCase{R"({"left":{"candle":"close"},"op":"crosses_below","right":3.5})", 3, false},
        HoldsCase{R"({"left":{"candle":"close"},"op":"crosses_below","right":3.5})", 0,
                  std::nullopt},
        HoldsCase{R"({"left":{"candle":"close"},"op":"crosses_above","right":2.5})", 4, true},
        HoldsCase{R"({"left":{"candle":"close"},"op":"crosses_above","right":3})", 4, false},
        HoldsCase{R"({"left":{"candle":"close"},"op":">=","right":3})", 4, true},
        HoldsCase{R"({"left":{"candle":"close"},"op":">","right":3})", 4, false},
        HoldsCase{R"({"left":{"candle":"close"},"op":"<","right":{"candle":"close","ago":1}})", 1,
                  true},
        HoldsCase{R"({"left":{"candle":"close"},"op":"<","right":{"candle":"close","ago":1}})", 0,
                  std::nullopt},
        HoldsCase{
            R"({"left":{"candle":"high"},"op":"<=","right":{"indicator":"sma","period":3,"times":1.2}})",
            3, true},
        HoldsCase{R"({"left":{"indicator":"sma","period":3},"op":">","right":1})", 1, std::nullopt},
        HoldsCase{R"({"judgment":"Le marché est calme"})", 3, std::nullopt}));

// The hour at index i closes at i + 1 hours. The first 4h candle covers [0, 4h) and so is readable
// from index 3; at index 5 only six hours have passed and the second, which closes at 8h, must
// stay hidden. With ago 1 there is no candle before the first.
TEST(Evaluator, ReadsALongerIntervalAtItsLastClosedCandle) {
    Candles fourHours;
    fourHours.t = {0, 4 * kHour};
    fourHours.open = fourHours.high = fourHours.low = fourHours.close = {10, 20};
    fourHours.volume = {1, 1};
    const auto hours = hourly({1, 2, 3, 4, 5, 6});
    RuleEvaluator e("1h", {{"1h", hours}, {"4h", fourHours}});
    const auto close4h = json::parse(R"({"candle":"close","timeframe":"4h"})");
    EXPECT_EQ(e.value(close4h, 2),
              std::nullopt);  // the first 4h candle closes with the fourth hour
    EXPECT_EQ(e.value(close4h, 3), 10);
    EXPECT_EQ(e.value(close4h, 5), 10);  // never the candle still open
    EXPECT_EQ(e.value(json::parse(R"({"candle":"close","timeframe":"4h","ago":1})"), 5),
              std::nullopt);
}

TEST(Evaluator, IndicatorsMatchTheirFunctions) {
    const Series closes = {44, 44.3, 44.1, 43.6, 44.3, 44.8, 45.1, 45.4, 45.8, 46.1};
    const auto candles = hourly(closes);
    RuleEvaluator e("1h", {{"1h", candles}});
    const auto expected = rsi(closes, 3);
    const auto op = json::parse(R"({"indicator":"rsi","period":3})");
    // A period of 3 needs three changes, hence four closes: index 3 is the first with a value.
    for (std::size_t i = 3; i < closes.size(); ++i)
        EXPECT_DOUBLE_EQ(*e.value(op, i), expected[i]) << i;
    EXPECT_EQ(e.value(op, 2), std::nullopt);
}


TEST(Evaluator, SmoothingsAreReadOnlyOnceSettled) {
    const Series closes = {44, 44.3, 44.1, 43.6, 44.3, 44.8, 45.1, 45.4, 45.8, 46.1};
    const auto candles = hourly(closes);
    RuleEvaluator e("1h", {{"1h", candles}});
    const auto rsi3 = e.prepare(json::parse(R"({"indicator":"rsi","period":3})"));
    const auto sma3 = e.prepare(json::parse(R"({"indicator":"sma","period":3})"));
    // The order is prepare, settle, read: an RSI read too early throws instead of returning a
    // number. Once settled, value gives an optional while at gives a bare double, NaN during the
    // warm-up.
    EXPECT_THROW((void)e.value(rsi3, 5), std::logic_error);
    e.settle();
    EXPECT_DOUBLE_EQ(*e.value(rsi3, 5), rsi(closes, 3)[5]);
    EXPECT_DOUBLE_EQ(e.at(sma3, 5), sma(closes, 3)[5]);
    EXPECT_TRUE(std::isnan(e.at(sma3, 1)));
}


TEST(Evaluator, BandsAskedAloneOrTogetherMatchTheirFunctions) {
    Series closes;
    for (int i = 0; i < 60; ++i) closes.push_back(100 + 5 * std::sin(0.3 * i) + 0.1 * (i % 7));
    const auto candles = hourly(closes);
    const auto b = bollinger(closes, 5, 2);
    const auto d = donchian(candles.high, candles.low, 4);
    struct Row {
        std::vector<const char*> asked;
        std::vector<const Series*> expected;
    };
    const std::vector<Row> rows = {
        {{R"({"indicator":"donchian","period":4,"band":"middle"})"}, {&d.middle}},
        {{R"({"indicator":"donchian","period":4,"band":"lower"})",
          R"({"indicator":"donchian","period":4,"band":"upper"})"},
         {&d.lower, &d.upper}},
        {{R"({"indicator":"bollinger","period":5,"stdDev":2,"band":"lower"})"}, {&b.lower}},
        {{R"({"indicator":"bollinger","period":5,"stdDev":2,"band":"upper"})",
          R"({"indicator":"bollinger","period":5,"stdDev":2,"band":"middle"})",
          R"({"indicator":"bollinger","period":5,"stdDev":2,"band":"lower"})"},
         {&b.upper, &b.middle, &b.lower}},
    };
    for (const auto& row : rows) {
        // A new evaluator for each row keeps a band asked in one row from helping another, so a
        // band asked alone is tested alone.
        RuleEvaluator e("1h", {{"1h", candles}});
        std::vector<RuleEvaluator::Operand> operands;
        for (const char* text : row.asked) operands.push_back(e.prepare(json::parse(text)));
        e.settle();
        for (std::size_t k = 0; k < operands.size(); ++k)
            for (std::size_t i = 0; i < closes.size(); ++i) {
                const double want = (*row.expected[k])[i];
                // NaN never equals itself, so the warm-up needs isnan; after it the doubles must
                // be equal with no tolerance.
                if (std::isnan(want))
                    EXPECT_TRUE(std::isnan(e.at(operands[k], i))) << row.asked[k] << " at " << i;
                else
                    EXPECT_EQ(e.at(operands[k], i), want) << row.asked[k] << " at " << i;
            }
    }
}

}  // namespace
}  // namespace tavro::rules

/*
 * Checks how market data becomes what a profile sees. Each test builds a profile content, loads
 * candle histories for BTC up to a fixed instant, then passes them either to the snapshot or to
 * the trigger check. The content must pass validation first, because the histories are loaded for
 * the indicators it declares.
 */
#include "strategies/profiles/profile_market.h"

#include <gtest/gtest.h>

#include <cmath>

#include "market/market_directory.h"
#include "strategies/profiles/profile_content.h"

namespace tavro::profiles {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'797'800'400'000;  // a whole hour in December 2026
constexpr std::int64_t kHour = 3'600'000;

// Starting from the first template keeps every other field filled in, so a test varies just the
// indicators and triggers.
json content(json indicators, json triggers = json::array()) {
    auto c = templates()[0].content;
    c["guide"]["indicators"] = std::move(indicators);
    c["guide"]["triggers"] = std::move(triggers);
    return c;
}

TEST(ProfileMarket, SnapshotSaysWhichLinesStillWarmUp) {
    const auto c = content({{{"kind", "ema"}, {"interval", "1h"}, {"period", 20}},
                            {{"kind", "sma"}, {"interval", "1h"}, {"period", 500}}});
    ASSERT_TRUE(validateContent(c).empty());
    const auto& btc = *market::findMarket("BTC");
    const auto h = histories(btc, c, kNow - 24 * kHour, kNow);
    const auto s = snapshot(btc, c, h, kNow);
    // Both indicators use the 1h interval, so they share one series, with their lines in the order
    // declared: 0 is the EMA, 1 the SMA.
    ASSERT_EQ(s["series"].size(), 1u);
    const auto& series = s["series"][0];
    EXPECT_EQ(series["candles"].size(), 120u);
    EXPECT_EQ(series["gaps"], 0);
    EXPECT_EQ(series["candles"].back()["t"], kNow - kHour);  // the last closed candle
    // 250 candles of warm-up cannot carry a 500-candle average: said, never guessed.
    EXPECT_EQ(series["warming"], json::array({"SMA 500 (1 h)"}));
    EXPECT_TRUE(series["lines"][1]["values"].back().is_null());
    EXPECT_TRUE(series["lines"][0]["values"].back().is_number());
    EXPECT_NE(s["text"].get<std::string>().find("SMA 500 (1 h) : pas encore calculable."),
              std::string::npos);
    // A blind snapshot shifts every time so the instant reads 0.
    const auto blind = snapshot(btc, c, h, kNow, kNow);
    // The fifth argument is taken off every time: kNow - kNow gives 0, and the last candle, opened
    // an hour earlier, gives -3,600,000.
    EXPECT_EQ(blind["at"], 0);
    EXPECT_EQ(blind["series"][0]["candles"].back()["t"], -kHour);
    EXPECT_EQ(blind["text"].get<std::string>().find("2026"), std::string::npos);
}

TEST(ProfileMarket, TriggersHoldExactlyWhereTheLinesCross) {
    const json cross = {
        {"id", "D1"},
        {"side", "long"},
        {"ruleIds", json::array()},
        {"status", "validated"},
        {"note", ""},
        {"conditions",
         {{{"left", {{"kind", "candle"}, {"interval", "1h"}, {"field", "close"}, {"back", 0}}},
           {"comparison", "crosses_above"},
           {"right", {{"kind", "indicator"}, {"line", "1h.ema20"}, {"back", 0}}},
           {"factor", 1}}}}};
    const auto c = content({{{"kind", "ema"}, {"interval", "1h"}, {"period", 20}}}, {cross});
    ASSERT_TRUE(validateContent(c).empty()) << validateContent(c)[0].path;
    const auto& btc = *market::findMarket("BTC");
    const auto h = histories(btc, c, kNow - 7 * 24 * kHour, kNow);
    const auto& hist = h.at("1h");
    const auto& ema = hist.line("1h.ema20")->values;
    int crossings = 0;
    for (std::int64_t t = kNow - 7 * 24 * kHour; t <= kNow; t += kHour) {
        const long i = hist.indexAt(t);
        // A cross needs the previous close at or below the average and the current one strictly
        // above: 99 against 100, then 101 against 100.5, holds.
        const bool expected = hist.close[i - 1] <= ema[i - 1] && hist.close[i] > ema[i];
        crossings += expected;
        EXPECT_EQ(triggerHolds(cross, h, t), expected) << t;
    }
    // Without at least one real crossing, the loop would pass even if triggerHolds returned false
    // every time.
    EXPECT_GT(crossings, 0);
    // A constant never crosses; a plain comparison holds or not.
    auto never = cross;
    never["conditions"][0]["left"] = {{"kind", "number"}, {"value", 1}};
    never["conditions"][0]["right"] = {{"kind", "number"}, {"value", 0}};
    EXPECT_FALSE(triggerHolds(never, h, kNow));
    never["conditions"][0]["comparison"] = ">";
    EXPECT_TRUE(triggerHolds(never, h, kNow));
}

}  // namespace
}  // namespace tavro::profiles

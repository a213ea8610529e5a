/*
 * Checks the computed market data layer by layer: minute bars from the price model, candles built
 * on them, funding rates, the market directory, the parallel runner and the JSON text of a candles
 * answer. The recurring method is to get one result two ways and require them to be equal: a run
 * against single minutes, long candles against 1m ones, a chunked span against a plain loop, kept
 * rates against computed ones. Prices and volumes are scaled integers, so equality is exact and
 * needs no tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "decimal/decimal.h"
#include "market/candle_series.h"
#include "market/funding.h"
#include "market/interval.h"
#include "market/market_directory.h"
#include "market/market_records.h"
#include "market/parallel_chunks.h"
#include "market/price_model.h"

using namespace tavro::market;

namespace {
constexpr std::int64_t kNow = 1'797'800'000'000;  // late 2026

// Throws with the coin's name when the directory has no such market, so the test fails by name
// instead of reading a null pointer.
const MarketSpec& market(const char* coin) {
    const auto* m = findMarket(coin);
    if (!m) throw std::runtime_error(coin);
    return *m;
}
}  // namespace

TEST(MarketModel, IsAPureFunctionOfMarketAndMinute) {
    for (const char* coin : {"BTC", "xyz:GOLD", "flx:US10Y", "kPEPE"}) {
        const auto& m = market(coin);
        std::vector<MinuteBar> run;
        // Minute numbers are milliseconds divided by 60 000. The run starts 5000 minutes before
        // kNow and lasts 3000, so it lies wholly in the past.
        const auto first = kNow / 60'000 - 5000;
        minuteBars(m, first, 3000, run);
        // One pass, one minute at a time, and a pass started elsewhere all agree.
        std::vector<MinuteBar> later;
        minuteBars(m, first + 1234, 100, later);
        for (std::size_t i = 0; i < run.size(); i += 97) {
            const auto single = minuteBar(m, first + static_cast<std::int64_t>(i));
            EXPECT_EQ(single.present, run[i].present);
            EXPECT_EQ(single.open, run[i].open) << coin << " minute " << i;
            EXPECT_EQ(single.close, run[i].close);
            EXPECT_EQ(single.high, run[i].high);
            EXPECT_EQ(single.volume, run[i].volume);
        }
        for (std::size_t i = 0; i < later.size(); ++i)
            EXPECT_EQ(later[i].close, run[1234 + i].close);
        // Consecutive minutes join, and wicks hold the body.
        for (std::size_t i = 0; i + 1 < run.size(); ++i) {
            if (!run[i].present) continue;
            EXPECT_LE(run[i].low, std::min(run[i].open, run[i].close));
            EXPECT_GE(run[i].high, std::max(run[i].open, run[i].close));
            // The join is required only between two present minutes; after a hole the next open is
            // not tied to the last close.
            if (run[i + 1].present) {
                EXPECT_EQ(run[i].close, run[i + 1].open);
            }
        }
    }
}

TEST(MarketModel, MarketsDifferAndPricesStayNearTheirLevel) {
    EXPECT_NE(priceAt(market("BTC"), 29'000'000), priceAt(market("ETH"), 29'000'000) * 20);
    for (const auto& m : allMarkets()) {
        // The step moves each sample by 643 minutes within the day (100 003 mod 1440), so the 30
        // samples per market don't fall at one time of day. Listing dates aren't consulted:
        // priceAt has to stay near the base level outside them too.
        for (std::int64_t minute = 27'000'000; minute < 30'000'000; minute += 100'003) {
            const auto p =
                static_cast<double>(priceAt(m, minute)) / static_cast<double>(m.basePriceTicks);
            EXPECT_GT(p, 0.2) << m.coin;
            EXPECT_LT(p, 5.0) << m.coin;
        }
    }
}

// Every longer candle must be exactly the aggregate of the 1m candles it covers.
TEST(MarketCandles, AgreeAcrossIntervals) {
    const struct {
        const char* coin;
        const char* interval;
        std::int64_t endMs;
    } cases[] = {
        {"BTC", "5m", kNow},
        {"BTC", "1h", kNow + 12'345},
        {"ETH", "4h", kNow},
        {"xyz:GOLD", "1d", kNow},
        {"flx:JPY", "30m", kNow},
        {"SOL", "12h", kNow - 7 * 86'400'000},
        {"kPEPE", "3m", kNow},
        {"flx:CARBON", "8h", kNow},
        {"LUNA", "1d", 1'709'251'200'000 + 86'400'000 * 3},
    };
    for (const auto& c : cases) {
        const auto& m = market(c.coin);
        const auto iv = *parseInterval(c.interval);
        const auto big = candles(m, iv, c.endMs, 6);
        ASSERT_FALSE(big.empty()) << c.coin << " " << c.interval;
        // Slots needed to reach back to the first long candle. The division drops the started
        // minute, hence the + 1: a start 30 min 20 s before the end gives 31.
        const auto minutesNeeded = static_cast<int>((c.endMs - big.front().t) / 60'000 + 1);
        const auto small = candles(m, *parseInterval("1m"), c.endMs, minutesNeeded);
        for (const auto& k : big) {
            std::vector<Candle> inside;
            // The range is half-open, so a minute on a boundary belongs to the later candle only.
            // If the last candle is still open at endMs the totals still match, as both lists stop
            // at the same ended minute.
            std::copy_if(small.begin(), small.end(), std::back_inserter(inside),
                         [&](const Candle& s) { return s.t >= k.t && s.t < k.t + iv.ms; });
            ASSERT_FALSE(inside.empty()) << c.coin << " " << c.interval << " " << k.t;
            std::int64_t hi = 0, lo = INT64_MAX, vol = 0;
            for (const auto& s : inside) {
                hi = std::max(hi, s.high);
                lo = std::min(lo, s.low);
                vol += s.volume;
            }
            EXPECT_EQ(k.open, inside.front().open) << c.coin << " " << c.interval << " " << k.t;
            EXPECT_EQ(k.close, inside.back().close);
            EXPECT_EQ(k.high, hi);
            EXPECT_EQ(k.low, lo);
            EXPECT_EQ(k.volume, vol);
        }
    }
}

TEST(MarketCandles, StopAtTheLastEndedMinuteAndRespectListing) {
    const auto& btc = market("BTC");
    const auto list = candles(btc, *parseInterval("1m"), kNow, 3);
    ASSERT_EQ(list.size(), 3u);
    // Together the two bounds leave one possible start. kNow is 20 s into a minute, so the last
    // candle starts 80 s before it and ended 20 s before it.
    EXPECT_LE(list.back().t + 60'000, kNow);
    EXPECT_GT(list.back().t + 120'000, kNow);

    const auto& luna = market("LUNA");
    // A delisted market keeps its history, which ends at the delisting.
    const auto past = candles(luna, *parseInterval("1h"), kNow, 10);
    ASSERT_EQ(past.size(), 10u);
    EXPECT_EQ(past.back().t + 3'600'000, *luna.delistedMs);
    const auto& hype = market("HYPE");
    // Ten days are asked for two days after the listing. Days before it give no candle, not blank
    // ones, so at most two come back.
    const auto early = candles(hype, *parseInterval("1d"), hype.listedMs + 2 * 86'400'000, 10);
    ASSERT_FALSE(early.empty());
    EXPECT_GE(early.front().t, hype.listedMs);
    EXPECT_LE(early.size(), 2u);
}

TEST(MarketCandles, HaveDeterministicHoles) {
    const auto& m = market("ETH");
    const auto first = kNow / 60'000 - 200 * 1440;
    std::vector<MinuteBar> bars;
    minuteBars(m, first, 200 * 1440, bars);
    const auto missing =
        std::count_if(bars.begin(), bars.end(), [](const MinuteBar& b) { return !b.present; });
    EXPECT_GT(missing, 0);
    // The ceiling is 2% of the 288 000 minutes, which is 5760.
    EXPECT_LT(missing, 200 * 1440 / 50);
    for (std::size_t i = 0; i < bars.size(); i += 1440)
        EXPECT_EQ(bars[i].present, !inHole(m, first + static_cast<std::int64_t>(i)));
}

// The set of categories is compared whole, so a new category in the directory fails here until it
// is added. A coin with a colon must have the part before it as deployer: "xyz" for "xyz:GOLD".
TEST(MarketDirectory, CoversEveryCategoryAndTwoDexFamilies) {
    std::set<std::string_view> categories, dexes;
    int delisted = 0;
    for (const auto& m : allMarkets()) {
        EXPECT_TRUE(validCoin(m.coin)) << m.coin;
        categories.insert(m.category);
        if (const auto colon = m.coin.find(':'); colon != m.coin.npos) {
            dexes.insert(m.coin.substr(0, colon));
            EXPECT_EQ(m.deployer, m.coin.substr(0, colon));
        } else {
            EXPECT_EQ(m.deployer, "Hyperliquid");
        }
        delisted += m.delistedMs.has_value();
    }
    EXPECT_EQ(categories, (std::set<std::string_view>{"crypto", "stocks", "indices", "metals",
                                                      "energy", "forex", "etf", "rates", "other"}));
    EXPECT_TRUE(dexes.contains("xyz"));
    EXPECT_GE(dexes.size(), 2u);
    EXPECT_GE(delisted, 2);
}

TEST(MarketDirectory, ChecksCodes) {
    for (const char* ok : {"BTC", "kPEPE", "xyz:GOLD", "a1:B2"}) EXPECT_TRUE(validCoin(ok)) << ok;
    // The faults in turn: empty, nothing before the colon, an uppercase prefix, nothing after the
    // colon, a slash, two colons, a prefix of 21 characters, and a path.
    for (const char* bad :
         {"", ":BTC", "XYZ:GOLD", "xyz:", "btc/usd", "a:b:c", "abcdefghijklmnopqrstu:X", "../etc"})
        EXPECT_FALSE(validCoin(bad)) << bad;
}

TEST(MarketFunding, IsBoundedAndDeterministic) {
    const auto& m = market("BTC");
    for (std::int64_t h = 0; h < 48; ++h) {
        const auto at = kNow / 3'600'000 * 3'600'000 - h * 3'600'000;
        const auto r = fundingRate(m, at);
        EXPECT_EQ(r.scale(), 8);
        EXPECT_TRUE(r == fundingRate(m, at));
        // At scale 8, 400 000 units are 0.004, so a rate stays within 0.4% either way.
        EXPECT_LE(std::abs(r.units()), 400'000);
    }
}

namespace {
// Gathers a span by position. size has to come before put, since it makes the slots that put fills
// without a bounds check. Calls of put for different indexes touch different elements, so they
// need no lock.
struct CollectedSpan final : CandleSink {
    std::vector<Candle> list;
    void size(std::size_t count) override { list.assign(count, Candle{}); }
    void put(std::size_t index, const Candle& c) override { list[index] = c; }
};

void expectSame(const Candle& a, const Candle& b, const std::string& where) {
    EXPECT_EQ(a.t, b.t) << where;
    EXPECT_EQ(a.open, b.open) << where << " at " << a.t;
    EXPECT_EQ(a.high, b.high) << where << " at " << a.t;
    EXPECT_EQ(a.low, b.low) << where << " at " << a.t;
    EXPECT_EQ(a.close, b.close) << where << " at " << a.t;
    EXPECT_EQ(a.volume, b.volume) << where << " at " << a.t;
}
}  // namespace

// A long span is cut into chunks computed side by side: whatever the cut, every candle must be the
// one computed minute by minute, in one thread, with holes and listing edges inside the span.
TEST(MarketCandles, ALongSpanInParallelChunksIsTheSerialOne) {
    // The LL suffix keeps the products in 64 bits: 150 days are 12 960 000 000 ms, more than a
    // 32-bit int holds.
    const struct {
        const char* coin;
        const char* interval;
        std::int64_t fromMs, toMs;
    } cases[] = {
        {"ETH", "1m", kNow - 150 * 86'400'000LL, kNow - 70 * 86'400'000LL},
        {"kPEPE", "3m", kNow - 120 * 86'400'000LL, kNow - 20 * 86'400'000LL},
        // From before the listing, across it.
        {"HYPE", "5m", market("HYPE").listedMs - 86'400'000,
         market("HYPE").listedMs + 90 * 86'400'000LL},
        // Whole hours: the hours themselves are computed in chunks, then kept.
        {"flx:JPY", "1h", kNow - 200 * 86'400'000LL, kNow - 100 * 86'400'000LL},
        {"flx:JPY", "4h", kNow - 260 * 86'400'000LL, kNow - 90 * 86'400'000LL},
    };
    for (const auto& c : cases) {
        const auto& m = market(c.coin);
        const auto iv = *parseInterval(c.interval);
        // Both ends are rounded down to the interval, so the loop below covers whole candles and
        // the 500 slots counted back from the end line up with them.
        const auto from = c.fromMs / iv.ms * iv.ms, to = c.toMs / iv.ms * iv.ms;
        CollectedSpan span;
        candleSpan(m, iv, from, to, span);
        std::vector<Candle> serial;
        const auto minutesPer = iv.ms / 60'000;
        for (auto t = from; t < to; t += iv.ms) {
            bool any = false;
            // The reference candle is built from present minutes only: the first sets the open,
            // the last the close, and low starts at the maximum so that the first one replaces it.
            // A slot with no present minute gives no candle, so holes and time before the listing
            // shorten the list.
            Candle k{t, 0, 0, INT64_MAX, 0, 0};
            for (auto minute = t / 60'000; minute < t / 60'000 + minutesPer; ++minute) {
                const auto b = minuteBar(m, minute);
                if (!b.present) continue;
                if (!any) k.open = b.open;
                any = true;
                k.high = std::max(k.high, b.high);
                k.low = std::min(k.low, b.low);
                k.close = b.close;
                k.volume += b.volume;
            }
            if (any) serial.push_back(k);
        }
        // The shortest span in the table, 80 days, has 115 200 minutes against the 65 536 it must
        // exceed. A case made too short stops here instead of passing without testing the cut.
        ASSERT_GT((to - from) / 60'000, 2 * 32'768) << "the span must cross chunks";
        ASSERT_EQ(span.list.size(), serial.size()) << c.coin << " " << c.interval;
        if (minutesPer < 60) {  // a hole seldom empties a whole longer candle
            EXPECT_LT(serial.size(), static_cast<std::size_t>((to - from) / iv.ms))
                << "holes inside";
        }
        for (std::size_t i = 0; i < serial.size(); ++i)
            expectSame(span.list[i], serial[i], std::string(c.coin) + " " + c.interval);
        // And as the last candles up to the span's end: the same ones (500 slots, holes left out).
        const auto tail = candles(m, iv, to, 500);
        std::vector<Candle> last;
        std::copy_if(serial.begin(), serial.end(), std::back_inserter(last),
                     [&](const Candle& k) { return k.t >= to - 500 * iv.ms; });
        ASSERT_EQ(tail.size(), last.size());
        for (std::size_t i = 0; i < tail.size(); ++i) expectSame(tail[i], last[i], "tail");
    }
}

TEST(MarketFunding, KeptRatesAreTheComputedOnes) {
    const auto& m = market("SOL");
    const auto first = kNow / 3'600'000 * 3'600'000 - 3000 * 3'600'000LL;
    // Twice: computed, then read back; the first read is cut in two runs by a kept middle.
    EXPECT_EQ(fundingUnits(m, first + 1000 * 3'600'000LL, first + 1100 * 3'600'000LL).size(), 100u);
    for (int pass = 0; pass < 2; ++pass) {
        const auto units = fundingUnits(m, first, first + 3000 * 3'600'000LL);
        ASSERT_EQ(units.size(), 3000u);
        for (std::size_t i = 0; i < units.size(); ++i)
            ASSERT_EQ(units[i],
                      fundingRate(m, first + static_cast<std::int64_t>(i) * 3'600'000).units())
                << "hour " << i << " pass " << pass;
    }
}

// Every chunk runs once; a failing chunk stops the rest and reaches the caller; spans computed at
// once share one thread per core between them.
TEST(ParallelChunks, RunEachChunkOnceAndShareTheCores) {
    std::vector<std::atomic<int>> runs(1000);
    inParallel(1000, [&](std::int64_t i) { ++runs[static_cast<std::size_t>(i)]; });
    EXPECT_TRUE(std::all_of(runs.begin(), runs.end(), [](const auto& n) { return n == 1; }));

    std::atomic<int> ran{0};
    EXPECT_THROW(inParallel(1000,
                            [&](std::int64_t i) {
                                // Chunk 10 fails at once while the others take at least 200 µs
                                // each, so few can finish before the stop is seen. Reaching 200 of
                                // the 1000 would mean that the rest went on running.
                                if (i == 10) throw std::runtime_error("stop");
                                std::this_thread::sleep_for(std::chrono::microseconds(200));
                                ++ran;
                            }),
                 std::runtime_error);
    EXPECT_LT(ran.load(), 200);

    std::atomic<int> active{0}, most{0};
    {
        // jthread joins in its destructor, so the closing brace waits for the four callers and
        // most is final when it is read below.
        std::vector<std::jthread> callers;
        for (int c = 0; c < 4; ++c)
            callers.emplace_back([&] {
                inParallel(64, [&](std::int64_t) {
                    const int now = ++active;
                    int seen = most.load();
                    // Raises the shared maximum without a lock. When another thread gets in first,
                    // the failed exchange loads its value into seen, and the loop ends once that
                    // is at least now.
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    // Holding each chunk for 2 ms makes them overlap; without the wait the count
                    // could stay low even with too many threads.
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    --active;
                });
            });
    }
    // hardware_concurrency may return 0 when the count is unknown, hence the floor of 1. With 8
    // cores the bound is 7 + 4 = 11: the callers share the 7 helpers and don't get 7 each.
    const auto cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    EXPECT_LE(most.load(), cores - 1 + 4);  // the helpers, and the four callers themselves
}

// The candles answer is written as text: it must be the very text of the same record built as a
// JSON object (sorted keys, decimal texts), for every kind of market and an empty answer.
TEST(MarketRecords, TheCandlesTextIsTheJsonObjectsOwn) {
    for (const char* coin : {"BTC", "kPEPE", "xyz:GOLD", "flx:US10Y", "LUNA"})
        for (const char* name : {"1m", "1h", "1d"}) {
            const auto& m = market(coin);
            const auto iv = *parseInterval(name);
            for (const int limit : {1, 300}) {
                const auto list = candles(m, iv, kNow, limit);
                auto t = nlohmann::json::array(), o = t, h = t, l = t, c = t, v = t;
                // Prices and volumes are integers scaled by the market's own decimals and go out
                // as text, while times stay numbers.
                const auto price = [&](std::int64_t x) {
                    return tavro::decimal::Decimal(x, m.priceDecimals).text();
                };
                for (const auto& k : list) {
                    t.push_back(k.t);
                    o.push_back(price(k.open));
                    h.push_back(price(k.high));
                    l.push_back(price(k.low));
                    c.push_back(price(k.close));
                    v.push_back(tavro::decimal::Decimal(k.volume, m.sizeDecimals).text());
                }
                // The order written here doesn't matter: the default nlohmann object sorts its
                // keys, so dump puts "candles" before "coin" and "c" before "h". candlesRecord has
                // to write its keys in that sorted order, with no spaces, to match.
                const nlohmann::json record = {
                    {"coin", m.coin},
                    {"interval", iv.name},
                    {"intervalMs", iv.ms},
                    {"candles", {{"t", t}, {"o", o}, {"h", h}, {"l", l}, {"c", c}, {"v", v}}}};
                EXPECT_EQ(candlesRecord(m, iv, list), record.dump()) << coin << " " << name;
            }
        }
    // With no candles the six arrays are still there, each empty.
    EXPECT_EQ(candlesRecord(market("BTC"), *parseInterval("1h"), {}),
              R"({"candles":{"c":[],"h":[],"l":[],"o":[],"t":[],"v":[]},"coin":"BTC",)"
              R"("interval":"1h","intervalMs":3600000})");
}

/*
 * Pins the simulated market to recorded figures and checks how a history is read. The digest
 * helpers fold candles, funding or a whole history into one 64-bit number, which the MarketValues
 * tests compare with constants. The CandleHistory tests then read the same period with and without
 * volume, run backtests on both, and make a progress call throw. The digests depend on the order
 * in which fields are added, so reordering a helper changes the numbers even when the market has
 * not moved.
 */
#include "strategies/runs/candle_history.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "market/candle_series.h"
#include "market/funding.h"
#include "market/interval.h"
#include "market/market_directory.h"
#include "rules/backtest/warmup.h"
#include "strategies/library/templates.h"
#include "strategies/runs/run_backtest.h"

namespace tavro::rules::runs {
namespace {

constexpr std::int64_t kNow = 1'797'800'000'000;  // late 2026
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 24 * kHourMs;

// FNV-1a over 64-bit words: one number stands for a whole series, to the last bit.
struct Digest {
    // The FNV-1a starting value. It must stay fixed, because the recorded digests were computed
    // from it.
    std::uint64_t value = 0xcbf29ce484222325ULL;
    void add(std::uint64_t word) {
        // Takes the bytes from lowest to highest by shifting, so the result does not depend on the
        // machine's byte order. The word 0x0102 feeds 02, then 01, then six zero bytes. The
        // product wraps modulo 2^64, which is well defined for unsigned integers.
        for (int i = 0; i < 8; ++i) value = (value ^ ((word >> (8 * i)) & 0xff)) * 0x100000001b3ULL;
    }
    void add(std::int64_t word) { add(static_cast<std::uint64_t>(word)); }
    // Hashes the bit pattern rather than the value, so a change in the last bit shows. It also
    // tells 0.0 from -0.0, which compare equal.
    void add(double x) { add(std::bit_cast<std::uint64_t>(x)); }
    // Widens a character to a full word before adding it: "1h" adds two words, sixteen bytes in
    // total.
    void add(const std::string& text) {
        for (const char c : text) add(static_cast<std::int64_t>(c));
    }
};

const market::MarketSpec& market(const char* coin) {
    // An unknown coin throws with its name as the message, so a typo in a case table fails
    // readably instead of dereferencing null.
    const auto* m = market::findMarket(coin);
    if (!m) throw std::runtime_error(coin);
    return *m;
}

std::uint64_t candleDigest(const char* coin, const char* interval, std::int64_t endMs, int limit) {
    Digest d;
    for (const auto& c :
         market::candles(market(coin), *market::parseInterval(interval), endMs, limit)) {
        d.add(c.t);
        d.add(c.open);
        d.add(c.high);
        d.add(c.low);
        d.add(c.close);
        d.add(c.volume);
    }
    return d.value;
}

// Needs a history read with its volume, since the loop indexes that column for as many rows as
// there are bars.
std::uint64_t historyDigest(const History& h) {
    Digest d;
    d.add(static_cast<std::int64_t>(h.bars.size()));
    for (std::size_t i = 0; i < h.bars.size(); ++i) {
        d.add(h.bars.t[i]);
        d.add(h.bars.open[i]);
        d.add(h.bars.high[i]);
        d.add(h.bars.low[i]);
        d.add(h.bars.close[i]);
        d.add(h.bars.volume[i]);
    }
    for (const auto& f : h.funding) {
        d.add(f.hourMs);
        d.add(f.rate);
    }
    d.add(h.periodCandles);
    // Both lists share one record type and go in this order: candle sources first, then funding
    // sources.
    for (const auto* list : {&h.sources, &h.fundingSources})
        for (const auto& s : *list) {
            d.add(s.interval);
            d.add(s.source);
            d.add(s.fromMs);
            d.add(s.toMs);
            d.add(s.count);
        }
    for (const auto& o : h.overlap) {
        d.add(o.interval);
        d.add(o.candles);
        // An overlap without a median still has to add a number, so -1 stands in for the absent
        // value.
        d.add(o.medianGapPct.value_or(-1.0));
    }
    for (const auto& hole : h.holes) {
        d.add(hole.fromMs);
        d.add(hole.toMs);
        d.add(hole.candles);
    }
    d.add(h.missingCandles);
    return d.value;
}

// The simulated market is a fixed function: these numbers were taken from it and must never
// move, whatever the way candles, funding or histories are computed.
TEST(MarketValues, CandlesAreTheSameToTheLastUnit) {
    // The ends are not aligned: kNow itself falls inside a minute. The HYPE case asks for 5000
    // candles of 15 minutes, yet only 288 fit in the three days since its listing, so it covers a
    // request reaching back before the market existed.
    const struct {
        const char* coin;
        const char* interval;
        std::int64_t endMs;
        int limit;
        std::uint64_t digest;
    } cases[] = {
        {"BTC", "1m", kNow, 5000, 6746679278103505448ULL},
        {"ETH", "5m", kNow + 12'345, 5000, 13121074605148448343ULL},
        {"BTC", "1h", kNow, 5000, 971015758045007146ULL},
        {"SOL", "4h", kNow - 7 * kDayMs, 2000, 3941831676927351488ULL},
        {"xyz:GOLD", "1d", kNow, 700, 10558331319370881410ULL},
        {"LUNA", "1h", kNow, 3000, 16316649918881824582ULL},
        {"HYPE", "15m", market("HYPE").listedMs + 3 * kDayMs, 5000, 9472277354113971340ULL},
    };
    for (const auto& c : cases)
        EXPECT_EQ(candleDigest(c.coin, c.interval, c.endMs, c.limit), c.digest)
            << c.coin << " " << c.interval;
}

TEST(MarketValues, FundingIsTheSameToTheLastUnit) {
    Digest d;
    const auto& btc = market("BTC");
    // Integer division rounds kNow down to its hour, 1,797,796,800,000. That hour is still below
    // kNow, so the loop adds 3001 rates: the 3000 hours before it and the hour itself.
    for (auto hour = kNow / kHourMs * kHourMs - 3000 * kHourMs; hour < kNow; hour += kHourMs)
        d.add(market::fundingRate(btc, hour).units());
    EXPECT_EQ(d.value, 17302125959655264848ULL);
}

TEST(MarketValues, HistoriesAreTheSameToTheLastBit) {
    // Divisions followed by multiplications put the bounds on whole candles or whole days. Warm-up
    // comes before the start: ETH reads 10 days of it, then 90 days of period.
    const struct {
        const char* coin;
        const char* interval;
        std::int64_t intervalMs;
        std::int64_t warmupFromMs, startMs, endMs;
        std::uint64_t digest;
    } cases[] = {
        // Across the change of source names and their month of overlap.
        {"BTC", "1h", kHourMs, 1'700'000'000'000 / kHourMs * kHourMs,
         1'710'000'000'000 / kHourMs * kHourMs, 1'760'000'000'000 / kHourMs * kHourMs,
         7423669531867924555ULL},
        {"ETH", "1m", 60'000, kNow / 60'000 * 60'000 - 100 * kDayMs,
         kNow / 60'000 * 60'000 - 90 * kDayMs, kNow / 60'000 * 60'000, 2741453267065772184ULL},
        {"xyz:GOLD", "15m", 900'000, kNow / kDayMs * kDayMs - 200 * kDayMs,
         kNow / kDayMs * kDayMs - 180 * kDayMs, kNow / kDayMs * kDayMs, 14068296521387417223ULL},
        // From before its listing to after its delisting.
        {"LUNA", "1d", kDayMs, 1'669'852'800'000, 1'673'395'200'000, 1'717'200'000'000,
         7537445400831977039ULL},
    };
    for (const auto& c : cases) {
        // The empty last argument is the progress callback, which these reads do without.
        const auto h = readHistory(market(c.coin), c.interval, c.intervalMs, c.warmupFromMs,
                                   c.startMs, c.endMs, {});
        EXPECT_EQ(historyDigest(h), c.digest) << c.coin << " " << c.interval;
    }
}

// A history read for rules that do not read the volume leaves that column out and nothing else:
// the same trades to the last bit; rules that read it get it, and reading it where it was left
// out is refused rather than read past the end.
TEST(CandleHistory, TheVolumeIsReadOnlyForRulesThatReadIt) {
    auto rulesOf = [](const char* id) {
        for (const auto& t : templates())
            if (t.id == id) {
                // Works on a copy, so setting the market and timeframe here, and adding conditions
                // later, leaves the shared template as it was.
                auto rules = t.rules;
                rules["market"] = "BTC";
                rules["timeframe"] = "1h";
                return rules;
            }
        throw std::runtime_error(id);
    };
    const auto rsi = rulesOf("rsi-rebound"), volume = rulesOf("volume-breakout");
    auto volumeInAnExit = rsi;
    // Volume can hide outside the main entry conditions. This variant reads it in an exit rule,
    // the next one through an indicator on a longer timeframe, and readsVolume has to find both.
    volumeInAnExit["entries"][0]["exitWhen"] = nlohmann::json::parse(
        R"([{"left":{"candle":"volume"},"op":">","right":{"indicator":"sma","period":5}}])");
    auto volumeOnALongerInterval = rsi;
    volumeOnALongerInterval["entries"][0]["when"].push_back(nlohmann::json::parse(
        R"({"left":{"indicator":"volume_sma","period":3,"timeframe":"1d"},"op":">","right":0})"));
    EXPECT_FALSE(backtest::readsVolume(rsi));
    EXPECT_TRUE(backtest::readsVolume(volume));
    EXPECT_TRUE(backtest::readsVolume(volumeInAnExit));
    EXPECT_TRUE(backtest::readsVolume(volumeOnALongerInterval));

    // 300 days of hourly candles make 7200 slots, preceded by 30 days, or 720 slots, of warm-up.
    const auto end = kNow / kHourMs * kHourMs, start = end - 300 * kDayMs,
               from = start - 30 * kDayMs;
    const auto full = readHistory(market("BTC"), "1h", kHourMs, from, start, end, {});
    // The final false is what leaves the volume column out; the other arguments match the full
    // read, so the columns can be compared directly.
    const auto lean = readHistory(market("BTC"), "1h", kHourMs, from, start, end, {}, false);
    EXPECT_TRUE(lean.bars.volume.empty());
    EXPECT_EQ(lean.bars.t, full.bars.t);
    EXPECT_EQ(lean.bars.open, full.bars.open);
    EXPECT_EQ(lean.bars.high, full.bars.high);
    EXPECT_EQ(lean.bars.low, full.bars.low);
    EXPECT_EQ(lean.bars.close, full.bars.close);

    backtest::BacktestSettings s;
    s.startMs = start;
    s.endMs = end;
    s.priceDecimals = market("BTC").priceDecimals;
    const auto a = backtest::backtest(rsi, full.bars, full.funding, s);
    const auto b = backtest::backtest(rsi, lean.bars, lean.funding, s);
    // Without at least one trade the comparison below would pass on two empty lists.
    ASSERT_GT(a.trades.size(), 0u);
    ASSERT_EQ(a.trades.size(), b.trades.size());
    for (std::size_t i = 0; i < a.trades.size(); ++i) {
        EXPECT_EQ(a.trades[i].entryIndex, b.trades[i].entryIndex);
        EXPECT_EQ(a.trades[i].exitPrice, b.trades[i].exitPrice);
    }
    EXPECT_EQ(a.finalEquity, b.finalEquity);
    for (const auto& rules : {volume, volumeOnALongerInterval})
        EXPECT_THROW(backtest::backtest(rules, lean.bars, lean.funding, s), std::logic_error);

    // A run reads the volume exactly when its rules do.
    const Period period{start, end, std::nullopt};
    const RunRequest request{1, 10'000, 0};
    EXPECT_TRUE(
        runBacktest(rsi, market("BTC"), request, period, false).history.bars.volume.empty());
    const auto withVolume = runBacktest(volume, market("BTC"), request, period, false);
    EXPECT_EQ(withVolume.history.bars.volume.size(), withVolume.history.bars.size());
}

// A run stopped while its history is being read stops the reading: the progress call throws, and
// that reaches the run's thread once every chunk in flight is done.
TEST(CandleHistory, AThrowingProgressStopsTheRead) {
    // A local type unrelated to std::exception: the test passes only if the very exception thrown
    // by the callback comes out, not a wrapper around it.
    struct Stopped {};
    const auto from = kNow / 60'000 * 60'000 - 200 * kDayMs;
    int calls = 0;
    EXPECT_THROW(readHistory(market("SOL"), "1m", 60'000, from, from, from + 150 * kDayMs,
                             [&](double, std::int64_t) {
                                 ++calls;
                                 throw Stopped{};
                             }),
                 Stopped);
    // Progress must not be called again once it has thrown, even though 150 days of one-minute
    // candles, 216,000 slots, were requested.
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace tavro::rules::runs

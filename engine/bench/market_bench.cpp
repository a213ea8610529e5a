// Candle generation rates of the simulated market (items/s = candles per second).
#include <benchmark/benchmark.h>

#include "market/candle_series.h"
#include "market/interval.h"
#include "market/market_directory.h"
#include "market/market_records.h"
#include "market/price_model.h"

using namespace tavro::market;

namespace {
constexpr std::int64_t kNow = 1'797'800'000'000;

void MinuteBars(benchmark::State& state) {
    const auto& m = *findMarket("BTC");
    std::vector<MinuteBar> bars;
    for (auto _ : state) {
        minuteBars(m, kNow / 60'000 - 100'000, 100'000, bars);
        benchmark::DoNotOptimize(bars.data());
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(MinuteBars);

void Candles(benchmark::State& state, const char* interval) {
    const auto& m = *findMarket("ETH");
    const auto iv = *parseInterval(interval);
    const int limit = static_cast<int>(state.range(0));
    std::size_t made = 0;
    for (auto _ : state) {
        const auto list = candles(m, iv, kNow, limit);
        made += list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(made));
}
BENCHMARK_CAPTURE(Candles, 1m, "1m")->Arg(500);
BENCHMARK_CAPTURE(Candles, 1h, "1h")->Arg(500);
BENCHMARK_CAPTURE(Candles, 1d, "1d")->Arg(500);

// Five years of one interval into columns, as a backtest reads them (chunks on every core). The
// hourly one is warm after its first iteration, the minutes are computed every time.
struct Columns final : CandleSink {
    std::vector<std::int64_t> t, o, h, l, c, v;
    void size(std::size_t n) override {
        for (auto* col : {&t, &o, &h, &l, &c, &v}) col->resize(n);
    }
    void put(std::size_t i, const Candle& k) override {
        t[i] = k.t;
        o[i] = k.open;
        h[i] = k.high;
        l[i] = k.low;
        c[i] = k.close;
        v[i] = k.volume;
    }
};

void FiveYears(benchmark::State& state, const char* interval) {
    const auto& m = *findMarket("BTC");
    const auto iv = *parseInterval(interval);
    const auto to = kNow / iv.ms * iv.ms;
    std::size_t made = 0;
    for (auto _ : state) {
        Columns columns;
        candleSpan(m, iv, to - 5 * 31'557'600'000LL / iv.ms * iv.ms, to, columns);
        made += columns.t.size();
        benchmark::DoNotOptimize(columns.c.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(made));
}
BENCHMARK_CAPTURE(FiveYears, 1m, "1m")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FiveYears, 1h, "1h")->Unit(benchmark::kMillisecond);

// What an /api/candles answer costs beyond the model: encoding to decimal texts and JSON.
void EncodeCandles(benchmark::State& state) {
    const auto& m = *findMarket("BTC");
    const auto iv = *parseInterval("1h");
    const auto list = candles(m, iv, kNow, 500);
    for (auto _ : state) benchmark::DoNotOptimize(candlesRecord(m, iv, list));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(EncodeCandles);
}  // namespace

BENCHMARK_MAIN();

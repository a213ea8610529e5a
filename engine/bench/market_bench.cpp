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

// What an /api/candles answer costs beyond the model: encoding to decimal texts and JSON.
void EncodeCandles(benchmark::State& state) {
  const auto& m = *findMarket("BTC");
  const auto iv = *parseInterval("1h");
  const auto list = candles(m, iv, kNow, 500);
  for (auto _ : state) benchmark::DoNotOptimize(candlesRecord(m, iv, list).dump());
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(list.size()));
}
BENCHMARK(EncodeCandles);
}  // namespace

BENCHMARK_MAIN();

// The replay journal of a five-year 1h BTC run (the typical rules of the backtest benchmark):
// `Journal_Build` replays the run with every candle kept and writes the journal's JSON; its
// `vs_backtest` is its time over `Journal_Backtest`'s in the same run (how many plain backtests
// one journal costs), `bytes` and `bytes_per_candle` the size sent to the interface.
#include <benchmark/benchmark.h>

#include <chrono>

#include "market/market_directory.h"
#include "strategies/library/templates.h"
#include "strategies/replay/replay_journal.h"
#include "strategies/runs/run_backtest.h"

namespace {

using namespace tavro::rules;

constexpr std::int64_t kStart = 1'672'531'200'000;  // 2023-01-01, BTC's first candles
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kEnd = (kStart + 5 * 31'557'600'000LL) / kHour * kHour;

replay::ReplaySource source() {
    replay::ReplaySource s;
    s.rules = templates().front().rules;  // "rsi-rebound"
    s.rules["timeframe"] = "1h";
    s.strategyType = "systematic";
    s.run.id = "bt_0000000000000001";
    s.run.strategyId = "st_0000000000000001";
    s.run.version = 1;
    s.run.status = "done";
    s.run.request = {5, 10000, 33};
    s.run.result = {{"startMs", kStart}, {"endMs", kEnd}, {"verificationFromMs", nullptr}};
    return s;
}

const runs::Period kPeriod{kStart, kEnd, std::nullopt};

double backtestSeconds = 0;

void Journal_Backtest(benchmark::State& state) {
    const auto s = source();
    const auto& market = *tavro::market::findMarket("BTC");
    std::int64_t candles = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto replayed = runs::runBacktest(s.rules, market, s.run.request, kPeriod, false);
        candles = replayed.history.periodCandles;
        benchmark::DoNotOptimize(replayed.outcome.trades.size());
    }
    backtestSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
        static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * candles);
    state.counters["candles"] = static_cast<double>(candles);
}

void Journal_Build(benchmark::State& state) {
    const auto s = source();
    const auto& market = *tavro::market::findMarket("BTC");
    std::size_t bytes = 0;
    std::int64_t candles = 0;
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const auto replayed = runs::runBacktest(s.rules, market, s.run.request, kPeriod, true);
        const auto body = replay::journalJson(s, replayed).dump();
        bytes = body.size();
        candles = replayed.history.periodCandles;
    }
    state.SetItemsProcessed(state.iterations() * candles);
    state.counters["candles"] = static_cast<double>(candles);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["bytes_per_candle"] = static_cast<double>(bytes) / static_cast<double>(candles);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
        static_cast<double>(state.iterations());
    if (backtestSeconds > 0) state.counters["vs_backtest"] = seconds / backtestSeconds;
}

}  // namespace

BENCHMARK(Journal_Backtest)->Unit(benchmark::kMillisecond);
BENCHMARK(Journal_Build)->Unit(benchmark::kMillisecond);

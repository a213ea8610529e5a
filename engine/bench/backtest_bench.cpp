// Backtest throughput (items/s = candles per second of the period): a typical rule set (RSI and
// SMA 200, ATR stop, a target following the Bollinger middle band, maximum duration) over five
// years of BTC, with and without generating the simulated candles and funding it reads.
#include <benchmark/benchmark.h>

#include "market/market_directory.h"
#include "rules/backtest/backtester.h"
#include "rules/backtest/warmup.h"
#include "rules/intervals.h"
#include "rules/library/templates.h"
#include "rules/runs/candle_history.h"

namespace {

using namespace tavro::rules;

constexpr std::int64_t kStart = 1'672'531'200'000;            // 2023-01-01, BTC's first candles
constexpr std::int64_t kEnd = kStart + 5 * 31'557'600'000LL;  // five years on

nlohmann::json typicalRules(const char* timeframe) {
    auto rules = templates().front().rules;  // "rsi-rebound"
    rules["timeframe"] = timeframe;
    return rules;
}

runs::History history(const nlohmann::json& rules) {
    const auto timeframe = rules["timeframe"].get<std::string>();
    const auto ms = *intervalMs(timeframe);
    const auto from = (kStart - backtest::warmupMs(rules)) / ms * ms;
    return runs::readHistory(*tavro::market::findMarket("BTC"), timeframe, ms, from, kStart,
                             kEnd / ms * ms, {});
}

backtest::BacktestSettings settings() {
    backtest::BacktestSettings s;
    s.startMs = kStart;
    s.endMs = kEnd;
    s.verificationFromMs = kEnd - (kEnd - kStart) / 3;
    s.priceDecimals = 1;
    return s;
}

void Backtest(benchmark::State& state, const char* timeframe, bool generate) {
    const auto rules = typicalRules(timeframe);
    std::optional<runs::History> kept;
    if (!generate) kept = history(rules);
    std::int64_t candles = 0, trades = 0;
    for (auto _ : state) {
        std::optional<runs::History> fresh;
        if (generate) fresh = history(rules);
        const auto& h = generate ? *fresh : *kept;
        const auto outcome = backtest::backtest(rules, h.bars, h.funding, settings());
        candles += h.periodCandles;
        trades = static_cast<std::int64_t>(outcome.trades.size());
        benchmark::DoNotOptimize(outcome.finalEquity);
    }
    state.SetItemsProcessed(candles);
    state.counters["trades"] = static_cast<double>(trades);
}

BENCHMARK_CAPTURE(Backtest, hours_with_generation, "1h", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(Backtest, hours_replay_only, "1h", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Backtest, minutes_with_generation, "1m", true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Backtest, minutes_replay_only, "1m", false)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

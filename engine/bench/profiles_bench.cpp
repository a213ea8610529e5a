// Rates of an AI backtest of an old profile: one decision as the worker takes it (the snapshot's
// text, then the simulated model), the model alone beside it, and the candles and lines of a
// 14-day period read once per market.
#include <benchmark/benchmark.h>

#include "market/market_directory.h"
#include "strategies/profiles/profile_content.h"
#include "strategies/profiles/profile_market.h"
#include "strategies/profiles/profile_model.h"

namespace {

using namespace tavro;
using nlohmann::json;

// Falls exactly on an hour, 2026-12-20 21:00 UTC, so stepping back or forward by `kHour` stays on
// hourly closes.
constexpr std::int64_t kNow = 1'797'800'400'000;
constexpr std::int64_t kHour = 3'600'000;

// Starts from the first built-in template and overwrites its intervals, indicators and rules,
// which fixes the load whatever that template holds there. The indicators use 1h and 4h, the two
// intervals listed in the frame; a new interval has to be added in both places.
json profile() {
    auto c = profiles::templates()[0].content;
    c["frame"]["intervals"] = {"1h", "4h"};
    c["guide"]["indicators"] = {
        {{"kind", "ema"}, {"interval", "1h"}, {"period", 50}},
        {{"kind", "rsi"}, {"interval", "1h"}, {"period", 14}},
        {{"kind", "bollinger"}, {"interval", "4h"}, {"period", 20}, {"stddev", 2}}};
    c["guide"]["rules"] = {{{"id", "R1"},
                            {"kind", "entry_long"},
                            {"text", "Achat en tendance."},
                            {"status", "validated"},
                            {"origin", "trader"},
                            {"replaces", nullptr},
                            {"source", ""}}};
    return c;
}

void decisionAsTheWorkerTakesIt(benchmark::State& state) {
    const auto c = profile();
    const auto& btc = *market::findMarket("BTC");
    // Read once before the loop; `fourteenDaysOfOneMarket` times this step separately.
    const auto h = profiles::histories(btc, c, kNow - 14 * 24 * kHour, kNow);
    std::int64_t t = kNow - 14 * 24 * kHour;
    for (auto _ : state) {
        // Walks hour by hour through the 336 hours and returns to the start once the next step
        // would pass `kNow`, so the decisions vary and never go beyond the candles read.
        t = t + kHour > kNow ? kNow - 14 * 24 * kHour : t + kHour;
        const auto text = profiles::snapshotText(btc, c, h, t);
        benchmark::DoNotOptimize(profiles::decide(0, c, h, t, text));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(decisionAsTheWorkerTakesIt);

// Takes the same walk as the benchmark above but builds no snapshot, so the gap between the two
// figures is roughly what the text costs.
void modelAlone(benchmark::State& state) {
    const auto c = profile();
    const auto& btc = *market::findMarket("BTC");
    const auto h = profiles::histories(btc, c, kNow - 14 * 24 * kHour, kNow);
    std::int64_t t = kNow - 14 * 24 * kHour;
    for (auto _ : state) {
        t = t + kHour > kNow ? kNow - 14 * 24 * kHour : t + kHour;
        benchmark::DoNotOptimize(profiles::decide(0, c, h, t, ""));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(modelAlone);

void fourteenDaysOfOneMarket(benchmark::State& state) {
    const auto c = profile();
    const auto& btc = *market::findMarket("BTC");
    for (auto _ : state)
        benchmark::DoNotOptimize(profiles::histories(btc, c, kNow - 14 * 24 * kHour, kNow));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(fourteenDaysOfOneMarket);

}  // namespace

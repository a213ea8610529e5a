// Rates of a ghost backtest of the most active wallet of the universe over 90 days: fills
// replayed per second by the replay (the copy, its ideal copy and the trader's measure), beside
// a reference pass over the same fills that only sums their fees (the ratio says what the
// replay costs per fill over reading them), and the candles' read per market. The label names
// the wallet, for engine/bench/ghost_api.sh.
#include <benchmark/benchmark.h>

#include <chrono>

#include "market/market_directory.h"
#include "traders/ghost/ghost_job.h"
#include "traders/ghost/ghost_replay.h"
#include "traders/ghost/ghost_tape.h"

namespace {

using namespace tavro;
using namespace tavro::traders;
using namespace tavro::traders::ghost;

constexpr std::int64_t kNow = 1'797'800'000'000;

const TraderUniverse& universe() {
    static const TraderUniverse u(kDefaultUniverseSize);
    return u;
}

struct Active {
    std::string address;
    GhostHistory history;
};

// The readable wallet with the most fills over the last 90 days.
Active activeHistory() {
    const auto& u = universe();
    Active best;
    int fills = -1;
    for (int i = 0; i < u.size(); ++i) {
        const auto& w = u.style(i);
        if (w.unreadable || w.tradesPerDay < 5) continue;
        GhostJob job;
        job.address = w.address;
        job.createdAt = kNow;
        job.settings.periodDays = 90;
        auto h = readWallet(u, job);
        if (!h.failure.empty()) continue;
        int n = 0;
        for (const auto& t : h.input.trades)
            n += (t.openMs >= h.input.startMs) + (t.closeMs < h.input.endMs);
        if (n > fills) {
            fills = n;
            best = {w.address, std::move(h)};
        }
    }
    return best;
}

void readTapes(ReplayInput& in) {
    for (const auto& t : in.trades)
        if (!in.tapes.contains(t.coin))
            in.tapes[t.coin] = readTape(*market::findMarket(t.coin), in.startMs, in.endMs);
}

void ghostReplay(benchmark::State& state) {
    auto active = activeHistory();
    auto& in = active.history.input;
    const auto t0 = std::chrono::steady_clock::now();
    readTapes(in);
    const double candlesMs =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int fills = 0;
    for (auto _ : state) {
        const auto out = replay(in);
        fills = out.fills;
        benchmark::DoNotOptimize(out.copy.endEquity);
    }
    // The reference: one pass over the same fills, their fees summed.
    const auto r0 = std::chrono::steady_clock::now();
    constexpr int kPasses = 2000;
    double fees = 0;
    for (int k = 0; k < kPasses; ++k)
        for (const auto& t : in.trades) {
            if (t.openMs >= in.startMs) fees += t.notional() * 0.00045;
            if (t.closeMs < in.endMs) fees += t.size * t.closePrice * 0.00045;
        }
    benchmark::DoNotOptimize(fees);
    const double passS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - r0).count() / kPasses;
    const double iterations = static_cast<double>(state.iterations());
    state.counters["fills"] = fills;
    state.counters["markets"] = static_cast<double>(in.tapes.size());
    state.counters["fills_per_s"] = benchmark::Counter(iterations * fills, benchmark::Counter::kIsRate);
    state.counters["reference_fills_per_s"] = passS > 0 ? fills / passS : 0;
    state.counters["candles_read_ms"] = candlesMs;
    state.SetLabel(active.address);
}
BENCHMARK(ghostReplay)->Unit(benchmark::kMillisecond);

}  // namespace

// Rates of the long-run screen: screen reads of Hyperliquid wallets (reads per second, without
// the pace kept for the platforms, each read stored), the build of Binance's simulated list
// (traders per second), and the full list's answer at 5 000 wallets (milliseconds per answer).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "clock/clock.h"
#include "store/store.h"
#include "traders/longrun/longrun_service.h"
#include "traders/longrun/platform_traders.h"
#include "traders/trader_service.h"

namespace {

using namespace tavro;
using namespace tavro::traders;

constexpr std::int64_t kNow = 1'797'800'000'000;

// `mkdtemp` replaces the six X in the string's own buffer and creates the folder, so each call
// gets a separate one and the benchmarks don't share a database. On failure the result is an empty
// string.
std::string tempFolder() {
    std::string folder = (std::filesystem::temp_directory_path() / "tavro-bench-XXXXXX").string();
    return mkdtemp(folder.data()) ? folder : std::string();
}

void screenReads(benchmark::State& state) {
    const auto folder = tempFolder();
    store::Store store(std::filesystem::path(folder) / "tavro.db");
    clock::ManualClock clock(kNow);
    TraderService traders(store, clock, 5000);
    traders.captureIfDue();
    longrun::LongRunService service(store, clock, traders, 0);
    service.startScreen("hyperliquid", false);
    std::int64_t reads = 0;
    for (auto _ : state) {
        // A false result means the screen has nothing left to read. A new one is started with the
        // clock paused, so the loop can go on for as many iterations as the library asks; time
        // moves on a second first, which sets the new screen apart from the one before.
        if (!service.step()) {
            state.PauseTiming();
            clock.advance(1000);
            service.startScreen("hyperliquid", true);
            state.ResumeTiming();
        }
        ++reads;
    }
    state.counters["reads_per_s"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kIsRate);
    std::filesystem::remove_all(folder);
}
// Measured on wall time, so waits on the disk while a read is stored count towards the rate; CPU
// time would leave them out.
BENCHMARK(screenReads)->Unit(benchmark::kMicrosecond)->UseRealTime();

void binanceList(benchmark::State& state) {
    const auto* platform = longrun::platformSpec("binance");
    std::int64_t traders = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(longrun::platformList(*platform, kNow));
        // The count comes from the platform's specification and not from the list's length, so the
        // rate holds as long as the list is built in full.
        traders += platform->traders;
    }
    state.counters["traders_per_s"] = benchmark::Counter(static_cast<double>(traders), benchmark::Counter::kIsRate);
}
BENCHMARK(binanceList)->Unit(benchmark::kMillisecond);

void everyoneAnswer(benchmark::State& state) {
    const auto folder = tempFolder();
    store::Store store(std::filesystem::path(folder) / "tavro.db");
    clock::ManualClock clock(kNow);
    TraderService traders(store, clock, 5000);
    traders.captureIfDue();
    longrun::LongRunService service(store, clock, traders, 0);
    // No screen is started here, so the answer rests on the captured traders alone. `dump()` puts
    // the writing of the JSON text inside the measured time.
    for (auto _ : state) benchmark::DoNotOptimize(service.everyone("bench", "hyperliquid", std::nullopt).dump());
    std::filesystem::remove_all(folder);
}
BENCHMARK(everyoneAnswer)->Unit(benchmark::kMillisecond);

}  // namespace

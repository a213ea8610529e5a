// Rates of the trader service: one wallet's analysis (traders per second, without the pace kept
// for the platform), the start-up captures of the whole universe, and the list read with copy
// measures at 5 000 traders (p50 and p99 over repeated reads, beside one JSON dump of the same
// answer as the reference), then the route's text answer whose rows come from the cache (first
// read builds them).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "clock/clock.h"
#include "store/store.h"
#include <cstdlib>
#include <filesystem>
#include <string>
#include "traders/trader_service.h"

namespace {

using namespace tavro;
using namespace tavro::traders;

constexpr std::int64_t kNow = 1'797'800'000'000;

void analysePass(benchmark::State& state) {
    const TraderUniverse u(200);
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(analyseWallet(u, u.style(i % 200), 30, kNow, false));
        ++i;
    }
    state.counters["traders_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(analysePass)->Unit(benchmark::kMillisecond);

void captureAndList(benchmark::State& state) {
    std::string folder = (std::filesystem::temp_directory_path() / "tavro-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) return;
    store::Store store(std::filesystem::path(folder) / "tavro.db");
    clock::ManualClock clock(kNow);
    TraderService service(store, clock, 5000);
    double captureMs = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        service.captureIfDue();
        captureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        state.PauseTiming();
        clock.advance(kDayMs);
        state.ResumeTiming();
    }
    state.counters["capture_ms"] = captureMs;
    // Analyse 1 000 of them, then read the list with copy measures.
    const auto list0 = service.trendingList("u", 30, CopyWallet{});
    int analysed = 0;
    for (const auto& r : list0["rows"]) {
        if (analysed++ >= 1000) break;
        service.analysisOf(r["address"].get<std::string>(), 30);
    }
    std::vector<double> times;
    std::size_t bytes = 0;
    double dumpMs = 0;
    for (int k = 0; k < 30; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        const auto body = service.trendingList("u", 30, CopyWallet{2500, 4}).dump();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        bytes = body.size();
        const auto parsed = nlohmann::json::parse(body);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parsed.dump());
        dumpMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t1).count();
    }
    // The answer as the route sends it: rows from the cache, the head built each time.
    std::vector<double> cached;
    for (int k = 0; k < 30; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(service.trendingListBody("u", 30, CopyWallet{2500, 4}));
        cached.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["body_first_ms"] = cached.front();
    std::sort(cached.begin(), cached.end());
    std::sort(times.begin(), times.end());
    state.counters["body_p50_ms"] = cached[cached.size() / 2];
    state.counters["body_p99_ms"] = cached[cached.size() * 99 / 100];
    state.counters["built_over_cached_p50"] = times[times.size() / 2] / cached[cached.size() / 2];
    state.counters["list_rows"] = static_cast<double>(list0["rows"].size());
    state.counters["list_p50_ms"] = times[times.size() / 2];
    state.counters["list_p99_ms"] = times.back();
    state.counters["list_kb"] = static_cast<double>(bytes) / 1024;
    state.counters["p50_over_dump"] = times[times.size() / 2] / dumpMs;
    std::filesystem::remove_all(folder);
}
BENCHMARK(captureAndList)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

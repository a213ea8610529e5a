// Live copies at once on one engine: each copy's step time (read the account, the trader's new
// fills, the orders sent, the write), and the overview's size after a copy has run a month.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "clock/clock.h"
#include "execution/execution_service.h"
#include "execution/limits.h"
#include "store/store.h"
#include "traders/copylive/copylive_service.h"
#include "traders/trader_universe.h"

using namespace tavro;
using nlohmann::json;

namespace {

constexpr std::int64_t kStart = 1'797'811'200'000;  // 2026-12-21 00:00 UTC
constexpr std::int64_t kMinute = 60'000;

// A distinct identifier per index in the shape of a UUID: 24 fixed characters and 12 padded digits
// make 36, plus the final zero. user(7) ends in 000000000007.
std::string user(int i) {
    char id[37];
    std::snprintf(id, sizeof id, "0b7c6b6e-1f1d-4c55-9a57-%012d", i);
    return id;
}

// Takes its own copy because it sorts. The rank is cut down to an index and held within the last
// element: of 100 values, 0.5 gives index 50 and 0.99 index 99, the largest. An empty list gives
// 0.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))];
}

json settings() {
    return {{"capital", "1000"},          {"sizing", "proportional"},   {"exposureMultiplier", "1"},
            {"maxLeverage", 10},          {"protectiveStop", "liquidation"}, {"autoStopPct", nullptr},
            {"maxOpenPositions", nullptr}, {"maxOrderNotional", nullptr}, {"maxPriceGapBps", nullptr},
            {"maxDelaySeconds", nullptr}, {"excludedMarkets", json::array()}, {"takeOpenPositions", true},
            {"returnAfterMinutes", 60}};
}

// Must run before the copy starts: it connects the user's simulator and saves their limits. The
// markets allowed are the copied wallet's own coins, and the daily loss and order size allowed are
// far above the copy's capital of 1000.
void prepare(execution::ExecutionService& execution, const std::string& u, const traders::WalletStyle& w) {
    execution.connectSimulator(u);
    execution.saveLimits(u, execution::readLimits(json{{"maxDailyLoss", "100000"}, {"maxOpenPositions", 20},
                                                       {"maxLeverage", 10}, {"maxOrderNotional", "1000000"},
                                                       {"maxOrdersPerMinute", 60}, {"requireStopLoss", true},
                                                       {"allowedMarkets", w.coins}}));
}

std::filesystem::path freshDir(const char* name) {
    const auto dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()));
    // A directory left by an earlier process with the same id is emptied first, so the store
    // starts from nothing.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A hundred copies of a hundred wallets, one step a minute for two hours.
void CopyLiveHundredCopies(benchmark::State& state) {
    const traders::TraderUniverse universe;
    for (auto _ : state) {
        const auto dir = freshDir("tavro-copylive-bench-");
        std::vector<double> steps;
        {
            // The inner block destroys the service, the execution layer and the store before the
            // directory is removed. They are declared in order of dependence, so they go in
            // reverse.
            store::Store store(dir / "tavro.db");
            clock::ManualClock clock(kStart);
            execution::ExecutionService execution(store, clock);
            traders::copylive::CopyLiveService service(store, clock, execution, universe);
            int started = 0;
            for (int i = 0; i < universe.size() && started < state.range(0); ++i) {
                const auto& w = universe.style(i);
                // Skipped wallets don't count as started, so the loop looks further into the
                // universe until it has the number asked for or reaches the end.
                if (w.unreadable || w.isolated) continue;
                const auto u = user(started);
                prepare(execution, u, w);
                service.start(u, {{"address", w.address}, {"settings", settings()}});
                ++started;
            }
            for (int m = 0; m < 120; ++m) {
                // Engine time moves only here, so two hours of copying run as fast as the steps
                // allow.
                clock.advance(kMinute);
                service.tick();
                // Step times are collected after each tick and pooled, so the percentiles cover
                // all copies and minutes together.
                const auto fresh = service.takeStepTimes();
                steps.insert(steps.end(), fresh.begin(), fresh.end());
            }
        }
        state.counters["copies"] = double(state.range(0));
        state.counters["steps"] = double(steps.size());
        state.counters["step_p50_ms"] = percentile(steps, 0.5);
        state.counters["step_p99_ms"] = percentile(steps, 0.99);
        std::filesystem::remove_all(dir);
    }
}
// One iteration is already the whole two hours; the figures to read are the step percentiles.
BENCHMARK(CopyLiveHundredCopies)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond);

// One copy over a simulated month, a step every five minutes: the overview's size at the end.
void CopyLiveMonthOverview(benchmark::State& state) {
    const traders::TraderUniverse universe;
    for (auto _ : state) {
        const auto dir = freshDir("tavro-copylive-month-");
        std::size_t bytes = 0, events = 0;
        {
            store::Store store(dir / "tavro.db");
            // Starts thirty days before kStart and runs up to it: at five minutes a step, 8640
            // ticks.
            clock::ManualClock clock(kStart - 30 * 86'400'000LL);
            execution::ExecutionService execution(store, clock);
            traders::copylive::CopyLiveService service(store, clock, execution, universe);
            // A busy wallet: the most trades a day among the first 200 readable ones.
            const traders::WalletStyle* busy = &universe.style(0);
            for (int i = 0; i < 200; ++i) {
                const auto& w = universe.style(i);
                // Strictly more trades, so the first of equal wallets is kept.
                if (!w.unreadable && !w.isolated && w.tradesPerDay > busy->tradesPerDay) busy = &w;
            }
            const auto& w = *busy;
            prepare(execution, user(0), w);
            const auto id = service.start(user(0), {{"address", w.address}, {"settings", settings()}})["id"].get<std::string>();
            while (clock.nowMs() < kStart) {
                clock.advance(5 * kMinute);
                service.tick();
            }
            // The size of the overview as JSON text, in bytes, once the month is over.
            bytes = service.overview(user(0)).dump().size();
            events = service.events(user(0), id, 1'000'000, std::nullopt)["events"].size();
        }
        state.counters["overview_kib"] = double(bytes) / 1024;
        state.counters["events"] = double(events);
        // No events gives 0 rather than a division by zero. An overview of 51'200 bytes is 50 KiB,
        // and with 400 events it comes to 128 bytes each.
        state.counters["overview_bytes_per_event"] = events ? double(bytes) / double(events) : 0;
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(CopyLiveMonthOverview)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

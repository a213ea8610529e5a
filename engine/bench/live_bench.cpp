// Five live runs at once over a simulated day: the decision step's time at each close (the
// backtester's step over the candles read, then the whole close of the five runs), and the CPU
// the loop takes while the runs wait between closes (four passes a second, as the engine's worker).
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "clock/clock.h"
#include "execution/execution_service.h"
#include "execution/limits.h"
#include "strategies/library/strategy_store.h"
#include "strategies/live/live_service.h"
#include "store/store.h"

using namespace tavro;
using nlohmann::json;

namespace {

constexpr std::int64_t kStart = 1'797'811'200'000;  // 2026-12-21 00:00 UTC
constexpr const char* kUser = "0b7c6b6e-1f1d-4c55-9a57-0e8c3e3d4b21";

// Builds a strategy with one long entry; `period` sets just the moving average that the close must
// cross, and the other indicators are the same for the five runs. The three texts are pasted into
// the JSON unescaped, so a quote or backslash in one of them would make the parse fail.
json rules(const std::string& name, const std::string& market, const std::string& timeframe,
           int period) {
    return json::parse(R"({"name": ")" + name + R"(", "market": ")" + market +
                       R"(", "timeframe": ")" + timeframe + R"(",
      "sizing": { "riskPct": 1, "maxLeverage": 3 },
      "entries": [{ "id": "E1", "side": "long",
        "when": [{ "left": { "candle": "close" }, "op": "crosses_above", "right": { "indicator": "sma", "period": )" +
                       std::to_string(period) + R"( } },
                 { "left": { "indicator": "rsi", "period": 14 }, "op": "<", "right": 70 }],
        "stop": { "kind": "atr", "period": 14, "times": 3 },
        "target": { "kind": "r", "times": 2 },
        "exitWhen": [{ "left": { "candle": "close" }, "op": "crosses_below", "right": { "indicator": "ema", "period": 50 } }],
        "maxCandles": 48 }]})");
}

// CPU time of the whole process, over its threads, so work the service hands to another thread is
// counted too. Only the difference between two readings is of use.
double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(q * double(v.size())))];
}

void LiveFiveRuns(benchmark::State& state) {
    // Made once ahead of the loop and removed at the end of the iteration, which goes with the
    // single iteration registered below.
    const auto dir = std::filesystem::temp_directory_path() / ("tavro-live-bench-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        std::vector<double> decisions, closes;
        double waitingCpuShare = 0;
        {
            // Each object is passed to those built after it, so the order matters; they are
            // destroyed in reverse, and the scope ends before the folder is removed.
            store::Store store(dir / "tavro.db");
            clock::ManualClock clock(kStart);
            execution::ExecutionService execution(store, clock);
            live::LiveService service(store, clock, execution);
            execution.connectSimulator(kUser);
            // Wide enough for five runs to trade all day: 20 open positions, and leverage 10
            // against the 3 in the rules. A run on a market other than BTC or ETH would need it
            // added to this list.
            execution.saveLimits(kUser, execution::readLimits(json{
                {"maxDailyLoss", "100000"}, {"maxOpenPositions", 20}, {"maxLeverage", 10},
                {"maxOrderNotional", "1000000"}, {"maxOrdersPerMinute", 60},
                {"requireStopLoss", true}, {"allowedMarkets", {"BTC", "ETH"}}}));
            // The mix of timeframes varies the load of a pass: three runs close every five
            // minutes, a fourth joins on the quarter hour, and on the hour all five fall together.
            const std::vector<json> five = {rules("A", "BTC", "5m", 20), rules("B", "ETH", "5m", 30),
                                            rules("C", "BTC", "15m", 20), rules("D", "ETH", "1h", 20),
                                            rules("E", "BTC", "5m", 50)};
            for (const auto& r : five) {
                const auto id = rules::createStrategy(store, kUser, r["name"], kStart);
                rules::saveVersion(store, kUser, id, r, "", true, kStart);
                // `start` is given both the version number and the fingerprint, so the latter is
                // read back from the version just saved.
                const auto fp = rules::readStrategy(store, kUser, id, 1)->shown->fingerprint;
                service.start(kUser, {{"strategyId", id}, {"version", 1}, {"fingerprint", fp},
                                      {"settings", {{"capital", "10000"}}}});
            }
            // A day, one pass every 5 s of the clock; a pass with a close due is a close step.
            for (std::int64_t t = kStart; t < kStart + 86'400'000; t += 5000) {
                // The clock is set by hand, so the day's 17 280 passes take only as long as their
                // computing.
                clock.set(t);
                const auto begun = std::chrono::steady_clock::now();
                service.tick();
                const auto fresh = service.takeDecisionTimes();
                // Decision times tell a pass that had a close from an idle one. Leaving idle
                // passes out keeps them from pulling the percentile down. A pass adds one entry to
                // `closes`, however many decisions it held.
                if (!fresh.empty()) {
                    decisions.insert(decisions.end(), fresh.begin(), fresh.end());
                    closes.push_back(std::chrono::duration<double, std::milli>(
                                         std::chrono::steady_clock::now() - begun)
                                         .count());
                }
            }
            // Waiting: the next closes are minutes away; the loop runs as the worker does.
            clock.set(kStart + 86'400'000 + 60'000);
            // The last pass of the day stood at 23:59:55 and the clock now reads 00:01:00, so this
            // tick takes the midnight closes before the measurement begins.
            service.tick();
            const auto cpu0 = cpuSeconds();
            const auto wall0 = std::chrono::steady_clock::now();
            // Twenty passes, 250 ms apart, take about five real seconds. The manual clock stands
            // still meanwhile, so no new close falls due.
            for (int i = 0; i < 20; ++i) {
                service.tick();
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
            const double wall =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
            // A share of one core, in percent: 0.05 s of CPU over 5 s gives 1.
            waitingCpuShare = (cpuSeconds() - cpu0) / wall * 100;
        }
        state.counters["decisions"] = double(decisions.size());
        state.counters["decision_p50_ms"] = percentile(decisions, 0.5);
        state.counters["decision_p99_ms"] = percentile(decisions, 0.99);
        state.counters["close_steps"] = double(closes.size());
        state.counters["close_step_p99_ms"] = percentile(closes, 0.99);
        state.counters["waiting_cpu_pct"] = waitingCpuShare;
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(LiveFiveRuns)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// Orders per second through the execution layer: the safeguards alone, the simulator's fills
// alone, and the whole entry point (checks, simulator, journal, one SQLite transaction pair).
// The ratio of the last to the first is what storage and the audit trail cost per order.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "clock/clock.h"
#include "execution/execution_service.h"
#include "execution/limits.h"
#include "execution/order_checks.h"
#include "execution/simulator_account.h"
#include "store/store.h"

using namespace tavro;
using namespace tavro::execution;

namespace {
constexpr std::int64_t kNow = 1'797'800'000'000;

OrderRequest order(Side side) {
    OrderRequest o;
    o.market = "BTC";
    o.side = side;
    o.quantity = *Decimal::parse("0.001");
    o.leverage = 2;
    // Each side gets a stop on its losing side, very far from the 70973 used as price here: below
    // for a long, above for a short.
    if (side == Side::long_) o.stopLoss = Decimal::parse("1000");
    else o.stopLoss = Decimal::parse("10000000");
    return o;
}

// Times checkOrder alone, on a state filled in by hand: no account, store or clock takes part.
void Checks(benchmark::State& state) {
    const auto limits = defaultLimits();
    CheckState s;
    s.referencePrice = *Decimal::parse("70973.0");
    s.dailyLoss = Decimal::parse("12.5");
    const auto o = order(Side::long_);
    for (auto _ : state) benchmark::DoNotOptimize(checkOrder(limits, o, s));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Checks);

void SimulatorFills(benchmark::State& state) {
    SimAccount a;
    a.cash = startingCash();
    const auto price = *Decimal::parse("70973.0");
    // Gives the same price for any market, so the account's figures don't depend on market data.
    const PriceOf mid = [&](const std::string&) { return std::optional<Decimal>(price); };
    bool longSide = true;
    for (auto _ : state) {
        // Sides alternate with the same quantity, so the orders balance out instead of piling up
        // on one side.
        applyFill(a, "BTC", longSide ? Side::long_ : Side::short_, *Decimal::parse("0.001"), price, 2,
                  std::nullopt, std::nullopt, "b", "order", kNow);
        benchmark::DoNotOptimize(figuresOf(a, mid));
        // Emptied at each round so that fills don't accumulate in memory and weigh on later
        // iterations.
        a.newFills.clear();
        longSide = !longSide;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(SimulatorFills);

void PlaceOrder(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("tavro-exec-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    {
        // The block closes the service and the store before the directory is removed below.
        store::Store store(dir / "tavro.db");
        clock::ManualClock clock(kNow);
        ExecutionService service(store, clock);
        const std::string user = "0b6f3c9e-6d1a-4f0e-9a57-3c2d1e0f4a11";
        auto limits = defaultLimits();
        // One order per second of engine time makes 60 a minute, exactly this limit; a shorter
        // advance in the loop would exceed it.
        limits.maxOrdersPerMinute = 60;
        service.saveLimits(user, limits);
        service.connectSimulator(user);
        bool longSide = true;
        std::int64_t confirmed = 0;
        for (auto _ : state) {
            // One order a second of engine time keeps the rate safeguard satisfied.
            clock.advance(1'000);
            // Counts the orders that end up confirmed.
            confirmed += service.placeOrder(user, order(longSide ? Side::long_ : Side::short_)).status ==
                         OrderStatus::confirmed;
            longSide = !longSide;
        }
        state.SetItemsProcessed(state.iterations());
        // The share of orders confirmed, to read beside the rate: under 1, some of the orders
        // timed ended in another status, and the rate no longer describes confirmed orders alone.
        state.counters["confirmed"] = static_cast<double>(confirmed) / static_cast<double>(state.iterations());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(PlaceOrder)->Unit(benchmark::kMicrosecond);

}  // namespace


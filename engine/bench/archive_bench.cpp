// Rates of the archive's stand-in: writing a month's hour objects from the simulated traders, and
// reading them back (the sample, the grouping by wallet), in bytes per second.
#include <benchmark/benchmark.h>

#include "archive/archive_bucket.h"
#include "archive/hour_reader.h"

namespace {

using namespace tavro;

constexpr std::int64_t kMay3 = 1'777'766'400'000;  // 2026-05-03T00:00Z

void writeMonth(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        archive::StandInBucket bucket(static_cast<int>(state.range(0)));
        const auto idx = bucket.list("2026-04", kMay3);
        for (const auto& o : idx.files) bytes += o.size;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(writeMonth)->Arg(500)->Unit(benchmark::kMillisecond);

void readHours(benchmark::State& state) {
    archive::StandInBucket bucket(500);
    const auto idx = bucket.list("2026-04", kMay3);
    std::string month;
    for (const auto& o : idx.files) month += bucket.object("2026-04", o.key, kMay3);
    std::int64_t fills = 0;
    for (auto _ : state) {
        const auto s = archive::readHour(month, [&](const archive::ReadFill&) { ++fills; });
        benchmark::DoNotOptimize(s.fills);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * month.size()));
    state.counters["fills/s"] = benchmark::Counter(static_cast<double>(fills), benchmark::Counter::kIsRate);
}
BENCHMARK(readHours)->Unit(benchmark::kMillisecond);

}  // namespace

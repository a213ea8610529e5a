// The scheme handler's cost per request: lookup, brotli decompression and headers, for the page
// and for the largest embedded file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "core/asset_response.h"
#include "core/asset_table.h"
#include "core/content_security_policy.h"

namespace {

using tavro::Asset;

// The reference points into the embedded table, not into the local span, so it outlives this
// function. The table must not be empty.
const Asset& largest_asset() {
    const auto table = tavro::embedded_assets();
    return *std::max_element(table.begin(), table.end(),
                             [](const Asset& a, const Asset& b) { return a.size < b.size; });
}

// Measures whole answers, decompression included, as nothing is kept between iterations.
void serve(benchmark::State& state, const Asset& asset) {
    const std::string target(asset.key);
    state.SetLabel(target + " (" + std::to_string(asset.size) + " bytes, " +
                   std::to_string(asset.compressed.size()) + " compressed)");
    for (auto _ : state) {
        tavro::AssetResponse response = tavro::serve_asset(target, tavro::embedded_assets(),
                                                           tavro::built_content_security_policy());
        // Keeps the compiler from dropping an answer that nobody reads.
        benchmark::DoNotOptimize(response);
    }
    // Counts decompressed bytes, so the reported throughput is that of the output, not of the
    // stored data.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * asset.size));
    state.SetItemsProcessed(state.iterations());
}

void BM_LargestAsset(benchmark::State& state) { serve(state, largest_asset()); }

void BM_Page(benchmark::State& state) {
    const auto table = tavro::embedded_assets();
    // The table must contain "/index.html", since the result of the search is dereferenced
    // directly.
    serve(state, *std::find_if(table.begin(), table.end(),
                               [](const Asset& a) { return a.key == "/index.html"; }));
}

}  // namespace

BENCHMARK(BM_LargestAsset)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Page)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();

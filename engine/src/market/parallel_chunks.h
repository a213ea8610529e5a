#pragma once
// Long spans of the market are pure functions of the minute: they are cut into chunks that the
// machine's cores compute side by side.
#include <cstdint>
#include <functional>

namespace tavro::market {

// Runs `work(i)` for every chunk i in [0, count), on up to one thread per core, the calling thread
// among them (a single chunk runs on it alone); the helper threads of all the spans computed at
// once are bounded by the number of cores. After each chunk the calling thread finishes,
// `finished` is told how many chunks are done in all; it may throw to stop the rest. The first
// exception thrown by either is rethrown once every thread has stopped.
void inParallel(std::int64_t count, const std::function<void(std::int64_t chunk)>& work,
                const std::function<void(std::int64_t finished)>& finished = {});

}  // namespace tavro::market

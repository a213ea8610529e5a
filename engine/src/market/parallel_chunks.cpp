#include "market/parallel_chunks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tavro::market {

namespace {

// Helper threads of every span being computed, together: one per core at most besides the
// callers, so that many long reads at once (several markets' cold candles) share the cores
// instead of each starting a thread per core.
std::atomic<std::int64_t> freeHelpers{
    static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency())) - 1};

std::int64_t takeHelpers(std::int64_t wanted) {
    auto free = freeHelpers.load();
    std::int64_t taken = 0;
    do {
        taken = std::clamp<std::int64_t>(free, 0, std::max<std::int64_t>(0, wanted));
    } while (taken > 0 && !freeHelpers.compare_exchange_weak(free, free - taken));
    return taken;
}

void giveHelpersBack(std::int64_t taken) { freeHelpers += taken; }

}  // namespace

void inParallel(std::int64_t count, const std::function<void(std::int64_t)>& work,
                const std::function<void(std::int64_t)>& finished) {
    std::atomic<std::int64_t> next{0}, done{0};
    std::atomic<bool> stop{false};
    std::mutex failureMutex;
    std::exception_ptr failure;
    auto fail = [&] {
        std::lock_guard lock(failureMutex);
        if (!failure) failure = std::current_exception();
        stop = true;
    };
    auto run = [&](bool caller) {
        while (!stop) {
            const auto i = next++;
            if (i >= count) return;
            try {
                work(i);
                const auto total = ++done;
                if (caller && finished) finished(total);
            } catch (...) {
                fail();
                return;
            }
        }
    };
    const auto helpers = takeHelpers(count - 1);
    {
        std::vector<std::jthread> threads;
        for (std::int64_t t = 0; t < helpers; ++t) {
            try {
                threads.emplace_back([&] { run(false); });
            } catch (const std::system_error&) {
                break;  // fewer threads: the others take their chunks
            }
        }
        run(true);
    }
    giveHelpersBack(helpers);
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tavro::market

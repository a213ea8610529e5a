#include "market/parallel_chunks.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tavro::market {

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
    const auto cores = static_cast<std::int64_t>(std::max(1u, std::thread::hardware_concurrency()));
    const auto helpers = std::min(count, cores) - 1;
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
    if (failure) std::rethrow_exception(failure);
}

}  // namespace tavro::market

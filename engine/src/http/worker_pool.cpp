/*
 * Runs posted tasks on a fixed set of threads, started in posting order. An idle worker first
 * watches the pending count without the lock, then sleeps on the condition variable.
 */
#include "http/worker_pool.h"

#include <chrono>

namespace tavro::http {

namespace {
constexpr auto kLookAround = std::chrono::microseconds(50);
}

WorkerPool::WorkerPool(std::size_t threads) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { work(); });
}

WorkerPool::~WorkerPool() { join(); }

void WorkerPool::post(std::function<void()> task) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(task));
        const auto pending = pending_.fetch_add(1) + 1;
        // A worker counted as spinning still checks the queue under the lock before sleeping, so
        // it needs no notification. With two spinning, a third pending task wakes a sleeper.
        wake = sleeping_ > 0 && pending > spinning_.load();
    }
    if (wake) wake_.notify_one();
}

void WorkerPool::join() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void WorkerPool::work() {
    for (;;) {
        spinning_.fetch_add(1);
        const auto until = std::chrono::steady_clock::now() + kLookAround;
        while (pending_.load() == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        spinning_.fetch_sub(1);
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ++sleeping_;
            wake_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
            --sleeping_;
            // An empty queue here means stopping, so tasks already queued still run before join
            // returns.
            if (queue_.empty()) return;
            task = std::move(queue_.front());
            queue_.pop_front();
            pending_.fetch_sub(1);
        }
        task();
    }
}

}  // namespace tavro::http

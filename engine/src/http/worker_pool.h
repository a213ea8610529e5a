#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace tavro::http {

// Threads that run handlers, which may block. A worker that finishes a task looks for the next one
// for a moment before it sleeps, so that under load a request is handed over without waking a
// thread (a futex round trip per request costs more than the handler itself).
class WorkerPool {
  public:
    explicit WorkerPool(std::size_t threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void post(std::function<void()> task);
    // Runs what is queued, then ends the threads.
    void join();

  private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    std::size_t sleeping_ = 0;
    bool stopping_ = false;
    std::atomic<std::size_t> pending_{0};
    std::atomic<std::size_t> spinning_{0};
    std::vector<std::thread> threads_;
};

}  // namespace tavro::http

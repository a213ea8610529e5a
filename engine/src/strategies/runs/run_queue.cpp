/*
 * Passes run ids from `push` to the workers waiting in `pop`, first in, first out; one mutex
 * guards the ids and the recovery flag.
 */
#include "strategies/runs/run_queue.h"

namespace tavro::rules::runs {

void RunQueue::push(std::string runId) {
    {
        std::lock_guard lock(mutex_);
        ids_.push_back(std::move(runId));
    }
    // Notified after unlocking, so the woken worker need not wait for this lock.
    ready_.notify_one();
}

std::optional<std::string> RunQueue::pop(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait(lock, stop, [this] { return !ids_.empty(); })) return std::nullopt;
    auto id = std::move(ids_.front());
    ids_.pop_front();
    return id;
}

bool RunQueue::claimRecovery() {
    std::lock_guard lock(mutex_);
    if (recovered_) return false;
    recovered_ = true;
    return true;
}

}  // namespace tavro::rules::runs

/*
 * Takes turns off a queue in order and runs each outside the lock, so pushes and stop requests can
 * arrive while it plays. One mutex guards the queue, the stop set and the active key. Waiters for
 * all three share one condition variable, hence notify_all.
 */
#include "ai/turn_queue.h"

namespace tavro::ai {

void TurnQueue::push(const std::string& key) {
    {
        std::lock_guard lock(mutex_);
        stopAsked_.erase(key);
        queue_.push_back(key);
    }
    wake_.notify_all();
}

void TurnQueue::askStop(const std::string& key) {
    std::unique_lock lock(mutex_);
    stopAsked_.insert(key);
    wake_.notify_all();
    // Waiting releases the mutex, so the turn can see the stop and end. If another key or none is
    // active, this returns at once.
    wake_.wait_for(lock, std::chrono::seconds(3), [&] { return active_ != key; });
}

bool TurnQueue::stopAsked(const std::string& key) {
    std::lock_guard lock(mutex_);
    return stopAsked_.count(key) > 0;
}

bool TurnQueue::pause(const std::string& key, std::stop_token shutdown) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, shutdown, pace_, [&] { return stopAsked_.count(key) > 0; });
    return stopAsked_.count(key) == 0 && !shutdown.stop_requested();
}

bool TurnQueue::runNext(std::stop_token shutdown, const Run& run) {
    std::string key;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty()) return false;
        key = queue_.front();
        queue_.pop_front();
        // Set under the same lock as the pop, so askStop cannot find a turn that is neither queued
        // nor active.
        active_ = key;
    }
    try {
        run(key, shutdown);
    } catch (...) {
        std::lock_guard lock(mutex_);
        // Without this reset, askStop would wait its full 3 s for a turn that has already thrown.
        active_.reset();
        stopAsked_.erase(key);
        wake_.notify_all();
        throw;
    }
    {
        std::lock_guard lock(mutex_);
        active_.reset();
        stopAsked_.erase(key);
    }
    wake_.notify_all();
    return true;
}

void TurnQueue::work(std::stop_token stop, const Run& run) {
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [&] { return !queue_.empty(); });
            // A stop also ends the wait, and turns still queued are then left unrun.
            if (stop.stop_requested()) return;
        }
        runNext(stop, run);
    }
}

}  // namespace tavro::ai

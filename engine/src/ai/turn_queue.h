#pragma once
// The one worker behind every agent conversation: turns are queued by conversation key and run
// one after the other; a stop asked for a key is seen at the turn's next pause. The maker's and
// the journal's agents both play their turns through it.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>

namespace tavro::ai {

class TurnQueue {
  public:
    using Run = std::function<void(const std::string& key, std::stop_token shutdown)>;
    explicit TurnQueue(std::chrono::milliseconds pace) : pace_(pace) {}

    // A new turn for `key`: an earlier stop request no longer applies.
    void push(const std::string& key);
    // Marks the stop and gives a turn being played up to 3 s to reach its next step.
    void askStop(const std::string& key);
    bool stopAsked(const std::string& key);
    // Waits one pace; false when a stop was asked for `key` or the engine shuts down.
    bool pause(const std::string& key, std::stop_token shutdown);
    // Runs the next queued turn now; false when none is queued.
    bool runNext(std::stop_token shutdown, const Run& run);
    // Runs queued turns until `stop`.
    void work(std::stop_token stop, const Run& run);

  private:
    std::chrono::milliseconds pace_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::deque<std::string> queue_;
    std::set<std::string> stopAsked_;
    std::optional<std::string> active_;
};

}  // namespace tavro::ai

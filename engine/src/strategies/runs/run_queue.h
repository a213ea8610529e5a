#pragma once
// The runs waiting for a worker. The store is the truth (a run is `running` until it ends); the
// queue only hands ids to the workers, and is filled again from the store at start-up.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace tavro::rules::runs {

class RunQueue {
  public:
    void push(std::string runId);
    // Waits for a run; nothing once `stop` is requested.
    std::optional<std::string> pop(std::stop_token stop);
    // True for the one caller that must take up the runs a previous engine left running.
    bool claimRecovery();

  private:
    std::mutex mutex_;
    std::condition_variable_any ready_;
    std::deque<std::string> ids_;
    bool recovered_ = false;
};

}  // namespace tavro::rules::runs

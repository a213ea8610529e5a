#pragma once
// The last journals built, kept on the engine: a journal replays years of candles, and the player
// asks for one again once the interface has let it go. Finished runs never change, so a kept
// journal stays true for as long as its run exists; reads check the run first.
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace tavro::rules::replay {

struct KeptJournal {
    nlohmann::json journal;
    std::string body;  // its JSON text, as it is sent
};

class ReplayCache {
  public:
    explicit ReplayCache(std::size_t capacity = 4) : capacity_(capacity) {}

    std::shared_ptr<const KeptJournal> find(const std::string& runId);
    std::shared_ptr<const KeptJournal> keep(const std::string& runId, nlohmann::json journal);

  private:
    struct Slot {
        std::string runId;
        std::shared_ptr<const KeptJournal> kept;
    };
    std::mutex mutex_;
    std::list<Slot> slots_;  // most recently used first
    std::size_t capacity_;
};

}  // namespace tavro::rules::replay

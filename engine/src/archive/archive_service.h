#pragma once
// The archive of past executions on the poste: the months of the stand-in bucket, each month's
// plan (files, holes, size and cost), one hour read to check the format, the month's fetch as a
// persisted job that a timer advances one file at a time under a byte ceiling, the month grouped
// by wallet, and its check against the simulator's public fills. One job at a time.
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>

#include "archive/archive_bucket.h"
#include "clock/clock.h"
#include "store/store.h"

namespace tavro::archive {

// The check's sample: wallets of the month with this many fills, at most this many wallets.
inline constexpr int kCheckWallets = 50, kCheckMinFills = 5, kCheckMaxFills = 3000;
inline constexpr int kTickMs = 20;  // the fetch timer: one file per tick

class ArchiveService {
  public:
    // A job left running by the previous engine is marked `interrupted` here.
    ArchiveService(store::Store& store, const clock::Clock& clock, std::filesystem::path dataDir, int universeSize);

    nlohmann::json status();
    nlohmann::json listCatalogue();
    nlohmann::json plan(const std::string& month);
    nlohmann::json sample(const std::string& month);
    nlohmann::json fetch(const std::string& month, std::int64_t maxBytes);
    nlohmann::json check(const std::string& month);
    nlohmann::json stop();

    // Advances a running fetch by one file (or its last phase); false when nothing was done.
    bool step();
    void run(std::stop_token stop);

    StandInBucket& bucket() { return bucket_; }
    std::filesystem::path rawDir(const std::string& month) const;
    std::filesystem::path storeFile(const std::string& month) const;

  private:
    std::optional<nlohmann::json> record(const std::string& kind, const std::string& month);
    void put(const std::string& kind, const std::string& month, const nlohmann::json& body);
    nlohmann::json planAnswer(const nlohmann::json& kept);
    void requireIdle();
    void requireMonth(const std::string& month);
    void finish(nlohmann::json& job, const char* state, std::optional<std::string> error);
    bool buildMonth(nlohmann::json& job);

    store::Store& store_;
    const clock::Clock& clock_;
    std::filesystem::path root_;
    StandInBucket bucket_;
    std::mutex mutex_;
};

}  // namespace tavro::archive

#pragma once
// The user's strategy library over the engine's store: strategies, numbered versions (a draft may
// be rewritten, a locked one never changes), the trash and its purge. Every function is scoped to
// one user: another user's strategy is as unknown as a missing one.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/issue.h"
#include "store/store.h"

namespace tavro::rules {

inline constexpr int kPurgeAfterDays = 30;
inline constexpr std::int64_t kPurgeAfterMs = std::int64_t{kPurgeAfterDays} * 24 * 3600 * 1000;

struct VersionRecord {
    int version = 0;
    std::string status;    // draft | locked
    nlohmann::json rules;  // null in version lists, which do not carry them
    std::string fingerprint;
    std::vector<std::string> lines;
    std::optional<std::string> strategyType;
    std::string changeNote;
    std::int64_t updatedAt = 0;
    std::optional<std::int64_t> lockedAt;
};

struct StrategyRecord {
    std::string id;
    std::string name;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
};

struct SummaryRecord {
    StrategyRecord strategy;
    std::optional<VersionRecord> latest;  // without its rules
    std::string market, timeframe;        // the latest rules' own, empty when none
    int versionCount = 0;
    int runCount = 0;  // finished backtests of the latest version
    std::optional<std::int64_t> lastRunAt;
};

struct DetailRecord {
    StrategyRecord strategy;
    std::optional<VersionRecord> shown;   // none: no version yet, or not the one asked for
    std::vector<VersionRecord> versions;  // latest first, without rules
};

struct TrashRecord {
    std::string id;
    std::string name;
    std::int64_t deletedAt = 0;
    std::int64_t purgeAt = 0;
    int versionCount = 0;
};

// Rules refused by the validator; nothing was saved.
class InvalidRules : public std::runtime_error {
  public:
    explicit InvalidRules(std::vector<Issue> issues)
        : std::runtime_error("rules: invalid"), issues_(std::move(issues)) {}
    const std::vector<Issue>& issues() const { return issues_; }

  private:
    std::vector<Issue> issues_;
};

std::string createStrategy(store::Store& store, const std::string& userId, const std::string& name,
                           std::int64_t nowMs);

// Live strategies (not in the trash), latest touched first, with their backtest figures: one
// query, whatever the size of the library.
std::vector<SummaryRecord> listStrategies(store::Store& store, const std::string& userId);

// Nothing when the strategy is unknown, another user's or in the trash. `version`: that version
// instead of the latest.
std::optional<DetailRecord> readStrategy(store::Store& store, const std::string& userId,
                                         const std::string& strategyId,
                                         std::optional<int> version = {});

// Writes rules as the strategy's latest draft (rewriting it) or, when the latest version is locked
// or there is none, as the next version; `lock` freezes it at once. Answers the version number;
// nothing when the strategy is unknown. Throws InvalidRules.
std::optional<int> saveVersion(store::Store& store, const std::string& userId,
                               const std::string& strategyId, const nlohmann::json& rules,
                               const std::string& changeNote, bool lock, std::int64_t nowMs);

// Freezes a draft version (a locked one stays as it is). False when there is no such version.
bool lockVersion(store::Store& store, const std::string& userId, const std::string& strategyId,
                 int version, std::int64_t nowMs);

std::optional<TrashRecord> trashStrategy(store::Store& store, const std::string& userId,
                                         const std::string& strategyId, std::int64_t nowMs);
std::vector<TrashRecord> readTrash(store::Store& store, const std::string& userId);
bool restoreStrategy(store::Store& store, const std::string& userId, const std::string& strategyId,
                     std::int64_t nowMs);

// Erases every strategy of a user, trash included, with versions and files (the account is erased).
int eraseUserStrategies(store::Store& store, const std::string& userId);

// Erases every strategy whose trash delay has run out, with its versions and files. Answers how
// many.
int purgeTrash(store::Store& store, std::int64_t nowMs);

}  // namespace tavro::rules

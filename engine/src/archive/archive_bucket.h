#pragma once
// The stand-in for Hyperliquid's archive bucket: the same layout (one object of executions per
// UTC hour, grouped in blocks), its holes and stray names, and AWS's published prices for reading
// it from Tokyo. Its objects are written from the simulated public traders, so nothing is ever
// fetched from outside the computer and no key is needed.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "traders/trader_universe.h"

namespace tavro::archive {

inline constexpr const char* kBucket = "hl-mainnet-node-data";
inline constexpr const char* kRegion = "ap-northeast-1";
inline constexpr const char* kDataset = "node_fills_by_block";
inline constexpr std::int64_t kHourMs = 3'600'000;

struct Prices {
    double transferUsdPerGb = 0.114;   // data out to the internet from Tokyo, first 10 TB
    double getUsdPer10k = 0.0037;      // GET requests
    double listUsdPer1k = 0.0047;      // LIST requests
    double freeTransferGbPerMonth = 100;
    const char* readOn = "2025-06-02";
};

struct ObjectInfo {
    std::string key;
    int hour = 0;  // hours since the month's start; -1 for a name outside the layout
    std::int64_t size = 0;
};

struct MonthIndex {
    std::string month;      // yyyy-mm
    int daysInMonth = 0;
    int days = 0;           // days with at least one hour
    bool complete = false;  // ended, and every day is there
    int hours = 0;          // hours the listing covers (ended hours)
    std::vector<int> missing;               // hours absent from the archive
    std::vector<ObjectInfo> files;          // placed objects, by hour
    std::vector<std::string> unplaced;      // names outside the layout
};

// First instant of a month (yyyy-mm), and its number of days; false when the text is no month.
bool monthBounds(const std::string& month, std::int64_t& startMs, int& days);
std::string monthOf(std::int64_t ms);

class StandInBucket {
  public:
    explicit StandInBucket(int universeSize);

    const traders::TraderUniverse& universe() const { return universe_; }
    std::string firstDay() const;
    // Months from the first day's to now's, oldest first; only the index, without sizes.
    std::vector<MonthIndex> catalogue(std::int64_t nowMs) const;
    // A month's listing with every object's size (its hours ended before `nowMs`).
    MonthIndex list(const std::string& month, std::int64_t nowMs);
    // An object's bytes; empty when the month has no such key.
    std::string object(const std::string& month, const std::string& key, std::int64_t nowMs);
    // Lets go of the month held in memory (it is written again on the next listing or read).
    void release();

  private:
    struct Content {
        std::string month;
        std::int64_t untilMs = 0;
        std::map<std::string, std::string> objects;  // key -> bytes
    };
    MonthIndex index(const std::string& month, std::int64_t nowMs) const;
    const Content& content(const std::string& month, std::int64_t nowMs);

    traders::TraderUniverse universe_;
    std::mutex mutex_;
    std::unique_ptr<Content> cached_;
};

}  // namespace tavro::archive

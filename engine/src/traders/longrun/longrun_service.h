#pragma once
// The long-run screen of each source (one at a time per source, resumed after a restart), the full
// lists, and the queue of reads the users ask for. Every read is shared by all users.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "store/store.h"
#include "traders/longrun/longrun_measures.h"
#include "traders/trader_service.h"

namespace tavro::traders::longrun {

inline constexpr const char* kSources[] = {"hyperliquid", "okx", "binance", "bitget"};

class LongRunService {
  public:
    // `paceMs`: the wait between two requests to a platform.
    LongRunService(store::Store& store, const clock::Clock& clock, TraderService& traders, int paceMs);

    nlohmann::json longRunList(const std::string& source);
    nlohmann::json trader(const std::string& source, const std::string& id);
    nlohmann::json startScreen(const std::string& source, bool fresh);
    // `search`: only the rows whose id or names hold it, any case.
    nlohmann::json everyone(const std::string& userId, const std::string& source,
                            const std::optional<std::string>& search);
    nlohmann::json reads(const std::string& source);
    nlohmann::json startListing(const std::string& source);
    nlohmann::json queueReads(const std::string& source, const std::vector<std::string>& ids);

    // One step of background work (a list page, an asked read or a screen read); false when idle.
    bool step();
    void run(std::stop_token stop);

  private:
    struct Read {
        std::int64_t readAt = 0;
        bool ok = false;
        std::optional<std::string> error;
        nlohmann::json measures;  // null when failed
        std::optional<std::string> name;
        double value = 0;
    };
    struct Member {  // one trader of a source's long-run universe or full list
        std::string id;
        std::optional<std::string> name;
        double value = 0;
        bool gained = false;
        std::vector<std::optional<double>> figures;
    };
    struct Screen {
        std::int64_t startedAt = 0;
        std::optional<std::string> captureDay;
        int total = 0;
        std::optional<std::int64_t> completedAt;
        std::optional<std::string> error;
    };
    struct Listed {
        std::string day;
        std::int64_t listedAt = 0;
    };
    struct SourceState {
        std::map<std::string, Read> reads;
        std::optional<Screen> screen;
        std::optional<Listed> listed;
        std::deque<std::string> queue;
        std::set<std::string> queued;
        std::optional<std::string> current;  // the screen's
        std::optional<std::string> asking;   // the asked read under way
        std::optional<std::int64_t> askedAt;
        bool listing = false;
        int listingPage = 0;
        // The full list, cached for the day (or capture) it was built from.
        std::string membersKey;
        std::vector<Member> members;
        std::chrono::steady_clock::time_point keyCheckedAt{};
    };

    const std::vector<Member>& membersLocked(const std::string& source);
    std::vector<const Member*> universeLocked(const std::string& source);
    Read readTrader(const std::string& source, const std::string& id, const Member* member,
                    LongRunMeasures* curve);
    void keep(const std::string& source, const std::string& id, const Read& r);
    void saveScreen(const std::string& source, const Screen& s);
    nlohmann::json screenJsonLocked(const std::string& source);
    nlohmann::json askedJsonLocked(const std::string& source);
    nlohmann::json readsJsonLocked(const std::string& source);
    nlohmann::json captureJsonLocked(const std::string& source);

    store::Store& store_;
    const clock::Clock& clock_;
    TraderService& traders_;
    int paceMs_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::map<std::string, SourceState> states_;
};

}  // namespace tavro::traders::longrun

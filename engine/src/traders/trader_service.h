#pragma once
// The trader service: the daily leaderboard captures, the analysis job (one period at a time),
// every trader's analysis, and the answers built over them. Shared by every user; what belongs to
// a user (follows, names, fiches) is read from the store by the routes.
#include <SQLiteCpp/Database.h>

#include <array>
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
#include <tuple>
#include <vector>

#include "clock/clock.h"
#include "store/store.h"
#include "traders/copy_measures.h"
#include "traders/risk_alerts.h"
#include "traders/trader_indicators.h"
#include "traders/trader_universe.h"

namespace tavro::traders {

inline constexpr std::array<int, 3> kPeriods = {7, 30, 90};
inline constexpr int kCapturesKept = 120;
inline constexpr int kReferenceLagDays = 7;  // progression is measured against a week ago
inline constexpr int kPoolStart = 100, kPoolStep = 100, kPoolMax = 1000;
inline constexpr int kFillCap = 4000;  // fills of one period the public history gives at most

std::string dayText(std::int64_t ms);

struct CopyWallet {
    double capital = 1000, maxLeverage = 5;
};

// One wallet's place in one period's leaderboard of one capture.
struct BoardRow {
    int wallet = 0;
    int rank = 0;
    std::optional<int> previousRank, progression;
    bool newEntry = false;
    double pnl = 0, volume = 0, accountValue = 0;
    Figure roi, activityChange;
};

// An analysis as kept: what the list and the sheet send, already encoded.
struct Analysis {
    std::string address;
    int period = 0;
    std::int64_t analyzedAt = 0;
    bool ok = false;
    std::optional<std::string> error;
    nlohmann::json indicators;  // full, with the PnL curve; null when failed
    nlohmann::json alerts = nlohmann::json::array();
    nlohmann::json positions = nlohmann::json::array();
    std::optional<CopySummary> copy;
    bool fillsComplete = true;
    std::optional<std::int64_t> fillsFrom;
    TraderIndicators figures;  // what the fiche and the follows read
};

// The analysis of one wallet over the period ending at `nowMs`, by code: a pure function of the
// universe, the instant and whether past fills may be read.
Analysis analyseWallet(const TraderUniverse& u, const WalletStyle& w, int period,
                       std::int64_t nowMs, bool readPast);

class TraderService {
  public:
    TraderService(store::Store& store, const clock::Clock& clock, int universeSize);

    const TraderUniverse& universe() const { return universe_; }

    // Takes the captures missing up to today; true when one was taken.
    bool captureIfDue();
    // The background work: captures at start-up then daily, and the analysis job.
    void runCaptures(std::stop_token stop);
    void runAnalyses(std::stop_token stop);

    nlohmann::json trendingList(const std::string& userId, int period,
                                const std::optional<CopyWallet>& wallet, bool withRows = true);
    // The same answer as text, its rows taken from a cache kept per period, capture and wallet
    // and dropped whenever an analysis changes: a list read again only costs its head.
    std::string trendingListBody(const std::string& userId, int period,
                                 const std::optional<CopyWallet>& wallet);
    bool hasCapture() { return !captureDays().empty(); }
    nlohmann::json startAnalysis(int period, bool more, bool fresh);
    nlohmann::json detail(const std::string& userId, const std::string& address, int period,
                          const std::optional<CopyWallet>& wallet);
    nlohmann::json reanalyse(const std::string& userId, const std::string& address, int period,
                             const std::optional<CopyWallet>& wallet, bool readPast);
    // The latest analysis of a wallet, analysing it first when it has none.
    Analysis analysisOf(const std::string& address, int period);
    nlohmann::json jobJson();

    // One wallet's daily PnL and volume in the latest capture, oldest day first; empty before the
    // first capture.
    struct DailySeries {
        std::int64_t firstDayMs = 0;
        std::vector<float> pnl, volume;
    };
    DailySeries dailySeries(int wallet);
    // The latest capture as sent (`CaptureInfo`), null before the first.
    nlohmann::json latestCapture();

  private:
    struct Run {
        std::int64_t startedAt = 0;
        std::string captureDay;
        int poolSize = kPoolStart;
        std::optional<std::int64_t> completedAt;
    };
    struct DailyStats {
        std::int64_t firstDay = 0;  // day index of column 0
        int days = 0;
        std::vector<std::vector<float>> pnl, volume;  // [wallet][day]
    };
    struct Job {
        std::optional<int> period;
        std::deque<int> queued;
        bool running = false, finished = false;
        int total = 0, done = 0, failed = 0;
        std::optional<std::string> current;
        std::optional<std::int64_t> startedAt;
        double msPerTrader = 40;
    };

    void computeStats(std::int64_t untilDay);
    const std::vector<BoardRow>& board(const std::string& day, int period);
    std::vector<int> pool(const std::string& day, int period, int size);
    std::optional<Run> readRun(int period);
    void remember(const Analysis& a);
    void store(const Analysis& a);
    nlohmann::json rowJson(const BoardRow& r, int period, const std::set<std::string>& follows,
                           const std::optional<CopyWallet>& wallet);
    nlohmann::json captureInfo(const std::string& day);
    nlohmann::json analysisJson(const Analysis& a, bool full);
    nlohmann::json jobJsonLocked();
    nlohmann::json captureStateJson();
    std::vector<std::string> captureDays();
    bool enqueue(int period);

    store::Store& store_;
    const clock::Clock& clock_;
    TraderUniverse universe_;

    std::mutex mutex_;
    std::condition_variable_any wake_;
    DailyStats stats_;
    std::string captureStateName_ = "idle";
    std::optional<std::string> captureError_;
    std::map<std::pair<std::string, int>, std::vector<BoardRow>> boards_;
    std::map<std::pair<int, std::string>, Analysis> analyses_;  // (period, address)
    Job job_;
    // Rows of the list as sent, with `following` false, keyed by period and wallet; valid for one
    // capture and one state of the analyses.
    struct RowsCache {
        std::string capture;
        std::uint64_t analysesVersion = 0;
        std::vector<std::string> texts;
        std::vector<std::string> addresses;
    };
    std::uint64_t analysesVersion_ = 0;
    std::map<std::tuple<int, double, double>, RowsCache> rowsCache_;
};

}  // namespace tavro::traders

/*
 * Ranks simulated trader wallets by day, analyses the leading ones in the background and answers
 * JSON queries about them. The capture loop rebuilds per-day figures with computeStats() and then
 * records the captured days in SQLite; board() turns those figures into a ranking for a day and
 * period. The analysis loop takes queued periods, picks a pool from the ranking and writes its
 * results to the database first, then to analyses_. Queries join both sides under mutex_, which
 * guards the statistics, boards, analyses, job state and cached rows. A ranking has figures to sum
 * only after computeStats() has run.
 */
#include "traders/trader_service.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <date/date.h>
#include <thread>

#include "log/log.h"
#include "traders/trader_records.h"

namespace tavro::traders {
namespace {

using nlohmann::json;

constexpr const char* kDisclaimer =
    "Performances passées : aucune garantie de résultats futurs. Ni conseil en investissement, ni "
    "recommandation de copier un trader. Traders simulés par le moteur local.";
constexpr std::int64_t kCaptureOffsetMs = 5 * 60'000;  // the day's capture is taken at 00:05 UTC
constexpr const char* kUnreadable =
    "Historique public illisible : la plateforme n'a pas répondu pour ce compte.";
constexpr const char* kUnknownWallet = "Aucune activité publique connue pour ce wallet.";

// Floor division, so a time before 1970 lands on the day that holds it: -1 ms gives day -1, where
// plain division would round towards zero and give day 0.
std::int64_t dayIndex(std::int64_t ms) { return ms >= 0 ? ms / kDayMs : (ms - kDayMs + 1) / kDayMs; }

// Reverses dayText() for a midnight: "1970-01-02" gives 86,400,000. Fields that sscanf cannot read
// keep their defaults, so an empty text yields time 0 and no error.
std::int64_t dayStart(const std::string& day) {
    int y = 1970;
    unsigned m = 1, dd = 1;
    std::sscanf(day.c_str(), "%d-%u-%u", &y, &m, &dd);
    const date::sys_days d{date::year{y} / date::month{m} / date::day{dd}};
    return std::chrono::duration_cast<std::chrono::milliseconds>(d.time_since_epoch()).count();
}

}  // namespace

// The zero-padded year-month-day form makes text order equal date order. ORDER BY day, days.back()
// and the DELETE in captureIfDue() depend on that.
std::string dayText(std::int64_t ms) {
    const date::sys_days d{date::days{dayIndex(ms)}};
    return date::format("%F", d);
}

// Works on its arguments alone and touches neither the database nor the service's state, so it can
// run without mutex_; callers pass the result to store() and remember(). With readPast the fill
// cap is not applied.
Analysis analyseWallet(const TraderUniverse& u, const WalletStyle& w, int period,
                       std::int64_t nowMs, bool readPast) {
    Analysis a;
    a.address = w.address;
    a.period = period;
    a.analyzedAt = nowMs;
    if (w.unreadable) {
        a.error = kUnreadable;
        a.indicators = nullptr;
        return a;
    }
    AccountHistory h;
    h.trades = u.trades(w, nowMs);
    h.firstActivityMs = w.firstActivityMs;
    // The window leaves out its start and includes its end: a trade closing exactly at fromMs
    // belongs to the time before it.
    PeriodWindow window{nowMs - period * kDayMs, nowMs, period};
    // The public history gives the latest fills only: beyond the cap, the oldest are not read
    // unless past fills were read from another source.
    int fills = 0;
    std::int64_t cutoff = window.fromMs;
    // Walks from the last trade to the first, and stops at the first close outside the window, so
    // it depends on the trades being in closing order.
    for (auto it = h.trades.rbegin(); it != h.trades.rend(); ++it) {
        if (it->closeMs <= window.fromMs) break;
        // A closed trade costs two fills, its opening and its closing; one still open at nowMs
        // costs one. If the cap were 5, closed trades would count 2, 4, 6: the third passes the
        // cap, its close becomes the cutoff, and two trades are kept.
        fills += it->closeMs <= nowMs ? 2 : 1;
        if (!readPast && fills > kFillCap) {
            cutoff = it->closeMs;
            a.fillsComplete = false;
            break;
        }
    }
    if (!a.fillsComplete) {
        // The trade that passed the cap goes too, along with those closing at the same instant.
        // Moving the window's start to the cutoff keeps the figures from treating the unread
        // stretch as a time without trades.
        std::erase_if(h.trades, [&](const Trade& t) { return t.closeMs <= cutoff; });
        window.fromMs = cutoff;
    }
    // Trades are fetched again up to the window's start, which may just have moved, because the
    // starting equity depends on results from before the window. With no trades left, equityAt()
    // gets an empty list.
    h.equityBefore = equityAt(w, h.trades.empty() ? std::vector<Trade>{} : u.trades(w, window.fromMs), window.fromMs);
    auto x = computeIndicators(h, window);
    if (!a.fillsComplete) {
        // Counts taken from a cut history would pass for totals of the whole period, so they are
        // withdrawn and a note tells the reader why.
        x.trades.reset();
        x.fills.reset();
        x.notes.push_back("Seules ses " + std::to_string(kFillCap) +
                          " exécutions les plus récentes ont pu être lues : ses chiffres couvrent "
                          "la fin de la période.");
    }
    // These pointers aim into h.trades, which must not change until summariseOrders() has
    // returned. Trades closed before the window, or not yet opened at nowMs, fall in neither list.
    std::vector<const Trade*> closed, opened;
    for (const auto& t : h.trades) {
        if (t.closeMs > window.fromMs && t.closeMs <= nowMs) closed.push_back(&t);
        else if (t.openMs < nowMs && t.closeMs > nowMs) opened.push_back(&t);
    }
    a.copy = summariseOrders(closed, opened, period, a.fillsComplete, x.avgLeverage);
    a.ok = true;
    a.fillsFrom = window.fromMs;
    const auto alerts = riskAlerts(x);
    for (const auto& al : alerts) a.alerts.push_back(alertJson(al));
    for (const auto& p : x.positions) a.positions.push_back(positionJson(p));
    a.indicators = indicatorsJson(x, true);
    // Moved last, since the alerts, positions and indicators above are still read from x.
    a.figures = std::move(x);
    return a;
}

TraderService::TraderService(store::Store& store, const clock::Clock& clock, int universeSize)
    : store_(store), clock_(clock), universe_(universeSize) {
    // Analyses survive restarts; their figures are read back as they were sent.
    store_.read([this](SQLite::Database& db) {
        // The column order here must match the getColumn() indexes below. The typed `figures`
        // member is not restored, so after a restart an analysis has its JSON but not that member.
        SQLite::Statement q(db,
                            "SELECT address, period, analyzed_at, status, error, indicators, alerts,"
                            " copy_summary, fills_complete, fills_from FROM trader_analyses"
                            " WHERE source = 'hyperliquid'");
        while (q.executeStep()) {
            Analysis a;
            a.address = q.getColumn(0).getString();
            a.period = q.getColumn(1).getInt();
            a.analyzedAt = q.getColumn(2).getInt64();
            a.ok = q.getColumn(3).getString() == "ok";
            if (!q.getColumn(4).isNull()) a.error = q.getColumn(4).getString();
            if (!q.getColumn(5).isNull()) {
                auto j = json::parse(q.getColumn(5).getString());
                // store() folds the positions into the indicators object; they are split off again
                // here so that a reloaded analysis has the same shape as a new one.
                a.positions = j.value("positions", json::array());
                j.erase("positions");
                a.indicators = std::move(j);
            }
            a.alerts = json::parse(q.getColumn(6).getString());
            if (!q.getColumn(7).isNull())
                a.copy = copySummaryFrom(json::parse(q.getColumn(7).getString()));
            a.fillsComplete = q.getColumn(8).getInt() != 0;
            if (!q.getColumn(9).isNull()) a.fillsFrom = q.getColumn(9).getInt64();
            analyses_[{a.period, a.address}] = std::move(a);
        }
    });
    // A run left unfinished by a stopped engine is taken up again.
    for (const int p : kPeriods)
        if (auto run = readRun(p); run && !run->completedAt) job_.queued.push_back(p);
}

// Rebuilds the daily PnL and volume columns of each wallet, from the universe's first day up to
// but not including untilDay. The work goes into a local object and mutex_ is taken just for the
// swap, so queries keep reading the old figures meanwhile.
void TraderService::computeStats(std::int64_t untilDay) {
    DailyStats s;
    s.firstDay = dayIndex(kUniverseOriginMs);
    s.days = static_cast<int>(std::max<std::int64_t>(0, untilDay - s.firstDay));
    const int n = universe_.size();
    s.pnl.assign(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(s.days)));
    s.volume = s.pnl;
    // hardware_concurrency() may return 0 when the count is unknown; the clamp then still gives
    // one worker.
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::jthread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            // Workers take interleaved wallets: with 4 threads, worker 1 handles 1, 5, 9 and so
            // on. No two write to the same row, which is why the sums need no lock.
            for (int i = static_cast<int>(t); i < n; i += static_cast<int>(threads)) {
                const auto& w = universe_.style(i);
                for (const auto& tr : universe_.trades(w, untilDay * kDayMs)) {
                    if (tr.closeMs > untilDay * kDayMs) continue;
                    const auto d = dayIndex(tr.closeMs) - s.firstDay;
                    // Also drops a trade closing exactly at midnight of untilDay: it passes the
                    // test above, but its day index equals s.days, one past the last column.
                    if (d < 0 || d >= s.days) continue;
                    s.pnl[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)] +=
                        static_cast<float>(tr.pnlUsd);
                    // Both terms are booked on the closing day, even when the trade was opened on
                    // an earlier one.
                    s.volume[static_cast<std::size_t>(i)][static_cast<std::size_t>(d)] +=
                        static_cast<float>(tr.notional() + tr.size * tr.closePrice);
                }
            }
        });
    // Destroying the jthreads joins them, so the columns are complete before they are published.
    pool.clear();
    std::lock_guard lock(mutex_);
    stats_ = std::move(s);
    // Boards are sums over the old columns and must go in the same locked step as the swap.
    boards_.clear();
}

// Returns true only when a new capture was recorded. Both "nothing due" and a failure return
// false; the failure is told apart by the capture state.
bool TraderService::captureIfDue() {
    const auto now = clock_.nowMs();
    // Shifting the clock back by the offset delays the change of day: at 00:04 UTC this still
    // gives yesterday, at 00:05 it gives today.
    const auto today = dayIndex(now - kCaptureOffsetMs);
    const auto days = captureDays();
    if (!days.empty() && days.back() == dayText(today * kDayMs)) return false;
    {
        std::lock_guard lock(mutex_);
        captureStateName_ = "capturing";
    }
    try {
        // The figures come before the rows in the database: once a day is listed by captureDays(),
        // queries will ask board() for it, and that needs the columns leading up to it.
        computeStats(today);
        // The kept range ends today and holds at most kCapturesKept days. It starts no earlier
        // than the day after the universe's origin, so there is at least one full day to rank.
        const auto first = std::max(today - kCapturesKept + 1, dayIndex(kUniverseOriginMs) + 1);
        store_.write([&](SQLite::Database& db) {
            SQLite::Statement ins(db,
                                  "INSERT OR IGNORE INTO trader_captures(source, day, captured_at, rows)"
                                  " VALUES ('hyperliquid', ?, ?, ?)");
            // Days missed while the engine was stopped are filled in as well, stamped 00:05 of
            // their own day rather than the present time. This works because the ranking of a past
            // day can be computed again from the daily columns.
            for (auto d = first; d <= today; ++d) {
                int rows = 0;
                // Same condition as in board(), so the recorded count equals the number of rows
                // that day's ranking holds.
                for (int i = 0; i < universe_.size(); ++i)
                    if (universe_.style(i).firstActivityMs < d * kDayMs) ++rows;
                ins.bind(1, dayText(d * kDayMs));
                ins.bind(2, static_cast<std::int64_t>(d * kDayMs + kCaptureOffsetMs));
                ins.bind(3, rows);
                ins.exec();
                ins.reset();
            }
            SQLite::Statement drop(db, "DELETE FROM trader_captures WHERE source = 'hyperliquid' AND day < ?");
            drop.bind(1, dayText(first * kDayMs));
            drop.exec();
        });
        std::lock_guard lock(mutex_);
        captureStateName_ = "idle";
        captureError_.reset();
        return true;
    } catch (const std::exception& e) {
        log::error(std::string("traders: capture failed: ") + e.what());
        std::lock_guard lock(mutex_);
        // No row for the day was confirmed, so the capture stays due and runCaptures() tries again
        // after its next wait.
        captureStateName_ = "failed";
        captureError_ = "le moteur n'a pas pu lire le classement public";
        return false;
    }
}

// Thread body: tries a capture at once, then about every 30 seconds until a stop is requested.
void TraderService::runCaptures(std::stop_token stop) {
    while (!stop.stop_requested()) {
        captureIfDue();
        std::unique_lock lock(mutex_);
        // The predicate is false on purpose: enqueue() notifies the same condition variable, and
        // such a wake-up must not cut this wait short. The timeout or the stop token ends it.
        wake_.wait_for(lock, stop, std::chrono::seconds(30), [] { return false; });
    }
}

std::vector<std::string> TraderService::captureDays() {
    return store_.read([](SQLite::Database& db) {
        std::vector<std::string> out;
        SQLite::Statement q(db, "SELECT day FROM trader_captures WHERE source = 'hyperliquid' ORDER BY day");
        while (q.executeStep()) out.push_back(q.getColumn(0).getString());
        return out;
    });
}

// Call with mutex_ held, and use the returned reference under that same lock: computeStats()
// clears boards_, which would leave it dangling.
const std::vector<BoardRow>& TraderService::board(const std::string& day, int period) {
    const auto key = std::make_pair(day, period);
    if (const auto found = boards_.find(key); found != boards_.end()) return found->second;
    // For period 7 and d = 100, the period sums columns 93 to 99, the earlier PnL columns 0 to 92,
    // and the previous volume columns 86 to 92. sum() clips ranges that reach outside the columns.
    const auto d = dayIndex(dayStart(day)) - stats_.firstDay;  // columns before d are complete
    auto sum = [&](const std::vector<float>& col, std::int64_t from, std::int64_t to) {
        double s = 0;
        for (auto k = std::max<std::int64_t>(0, from); k < std::min<std::int64_t>(to, col.size()); ++k)
            s += col[static_cast<std::size_t>(k)];
        return s;
    };
    std::vector<BoardRow> rows;
    for (int i = 0; i < universe_.size(); ++i) {
        const auto& w = universe_.style(i);
        // A wallet must have been active before the day began to be ranked on it.
        if (w.firstActivityMs >= dayStart(day)) continue;
        const auto& pnl = stats_.pnl[static_cast<std::size_t>(i)];
        const auto& vol = stats_.volume[static_cast<std::size_t>(i)];
        BoardRow r;
        r.wallet = i;
        r.pnl = sum(pnl, d - period, d);
        r.volume = sum(vol, d - period, d);
        // Account value is rebuilt from the base amount plus realised PnL. A base of 1,000 with
        // 200 earned before the period and 300 during it gives 1,200 before, 1,500 now and a ROI
        // of 0.25.
        const double before = w.baseAccountUsd + sum(pnl, 0, d - period);
        r.accountValue = before + r.pnl;
        // Without a positive starting value the ratio has no meaning, so the ROI is left unset
        // rather than reported as 0. The activity change below follows the same rule.
        if (before > 0) r.roi = r.pnl / before;
        const double previous = sum(vol, d - 2 * period, d - period);
        if (previous > 0) r.activityChange = r.volume / previous - 1;
        rows.push_back(r);
    }
    // Equal PnL is settled by address, so ranks stay the same from one rebuild to the next;
    // progression compares ranks between days and would otherwise show moves that never happened.
    std::sort(rows.begin(), rows.end(), [&](const BoardRow& a, const BoardRow& b) {
        if (a.pnl != b.pnl) return a.pnl > b.pnl;
        return universe_.style(a.wallet).address < universe_.style(b.wallet).address;
    });
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k].rank = static_cast<int>(k + 1);
    return boards_[key] = std::move(rows);
}

// Gives nullopt when no analysis was ever started for the period. A run with completedAt unset is
// still to be finished, and the constructor queues it again.
std::optional<TraderService::Run> TraderService::readRun(int period) {
    return store_.read([period](SQLite::Database& db) -> std::optional<Run> {
        SQLite::Statement q(db,
                            "SELECT started_at, capture_day, pool_size, completed_at FROM trader_runs"
                            " WHERE source = 'hyperliquid' AND period = ?");
        q.bind(1, period);
        if (!q.executeStep()) return std::nullopt;
        Run r{q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getInt(), {}};
        if (!q.getColumn(3).isNull()) r.completedAt = q.getColumn(3).getInt64();
        return r;
    });
}

// The pool: the first `size` rows of the leaderboard, by progression once it can be measured,
// else by rank.
std::vector<int> TraderService::pool(const std::string& day, int period, int size) {
    // Taken as a copy, because the progression is filled in and the order changed below, while the
    // stored board must stay in rank order. The caller holds mutex_, as board() requires.
    std::vector<BoardRow> rows = board(day, period);
    const auto refDay = dayText(dayStart(day) - kReferenceLagDays * kDayMs);
    const auto days = captureDays();
    if (std::find(days.begin(), days.end(), refDay) != days.end()) {
        std::map<int, int> previous;
        for (const auto& r : board(refDay, period)) previous[r.wallet] = r.rank;
        // Positive means the wallet climbed: from rank 12 to rank 5 is +7.
        for (auto& r : rows)
            if (const auto p = previous.find(r.wallet); p != previous.end())
                r.progression = p->second - r.rank;
        // Wallets missing from the reference board have no progression and sort last. The stable
        // sort keeps equal progressions in rank order.
        std::stable_sort(rows.begin(), rows.end(), [](const BoardRow& a, const BoardRow& b) {
            return a.progression.value_or(INT32_MIN) > b.progression.value_or(INT32_MIN);
        });
    }
    std::vector<int> out;
    for (std::size_t k = 0; k < rows.size() && static_cast<int>(k) < size; ++k)
        out.push_back(rows[k].wallet);
    return out;
}

// Call with mutex_ held. Raising the version makes the rows cached by trendingListBody() stale; a
// change to analyses_ without it would leave old rows being served.
void TraderService::remember(const Analysis& a) {
    analyses_[{a.period, a.address}] = a;
    ++analysesVersion_;
}

// Takes no lock on mutex_ itself. Parameters left unbound are NULL in SQLite, and the constructor
// reads NULL back as an unset value.
void TraderService::store(const Analysis& a) {
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "INSERT OR REPLACE INTO trader_analyses(source, address, period, analyzed_at,"
                            " status, error, indicators, alerts, copy_summary, fills_complete, fills_from)"
                            " VALUES ('hyperliquid', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        q.bind(1, a.address);
        q.bind(2, a.period);
        q.bind(3, static_cast<std::int64_t>(a.analyzedAt));
        q.bind(4, a.ok ? "ok" : "failed");
        if (a.error) q.bind(5, *a.error);
        if (a.ok) {
            auto j = a.indicators;
            j["positions"] = a.positions;
            q.bind(6, j.dump());
        }
        q.bind(7, a.alerts.dump());
        if (a.copy) q.bind(8, copySummaryJson(*a.copy).dump());
        q.bind(9, a.fillsComplete ? 1 : 0);
        if (a.fillsFrom) q.bind(10, static_cast<std::int64_t>(*a.fillsFrom));
        q.exec();
    });
}

// Returns the remembered analysis however old it is; a newer one comes from reanalyse() or a run.
// Otherwise it computes one without holding mutex_, so two callers may do the same work and the
// later result stays.
Analysis TraderService::analysisOf(const std::string& address, int period) {
    {
        std::lock_guard lock(mutex_);
        if (const auto f = analyses_.find({period, address}); f != analyses_.end()) return f->second;
    }
    const auto* w = universe_.find(address);
    Analysis a;
    if (!w) {
        a.address = address;
        a.period = period;
        a.analyzedAt = clock_.nowMs();
        a.error = kUnknownWallet;
    } else {
        a = analyseWallet(universe_, *w, period, clock_.nowMs(), false);
    }
    // Failures are kept too, including the one for an unknown wallet, so asking again does not
    // repeat the work.
    store(a);
    std::lock_guard lock(mutex_);
    remember(a);
    return a;
}

// Thread body that works through one period at a time. A stop in mid-run leaves completed_at NULL
// in the database, and the next start resumes from the analyses already stored.
void TraderService::runAnalyses(std::stop_token stop) {
    while (!stop.stop_requested()) {
        int period = 0;
        {
            std::unique_lock lock(mutex_);
            // The stop token also ends this wait, possibly with an empty queue, so the stop test
            // must come before front().
            wake_.wait(lock, stop, [this] { return !job_.queued.empty(); });
            if (stop.stop_requested()) return;
            period = job_.queued.front();
            job_.queued.pop_front();
            job_.period = period;
            job_.running = true;
            job_.finished = false;
        }
        try {
            const auto run = readRun(period);
            if (!run) continue;
            std::vector<int> wallets;
            {
                std::lock_guard lock(mutex_);
                // The pool is drawn from the run's own capture day, not the latest, so a resumed
                // run finds the same wallets even if newer captures have arrived.
                wallets = pool(run->captureDay, period, run->poolSize);
                job_.total = static_cast<int>(wallets.size());
                job_.done = job_.failed = 0;
                job_.startedAt = run->startedAt;
                for (const int i : wallets) {
                    const auto f = analyses_.find({period, universe_.style(i).address});
                    // An analysis made since the run began counts as done. That is how a restart
                    // or a larger pool carries on without repeating wallets, and how a fresh start
                    // time makes the older results stale.
                    if (f != analyses_.end() && f->second.analyzedAt >= run->startedAt) {
                        ++job_.done;
                        if (!f->second.ok) ++job_.failed;
                    }
                }
            }
            for (const int i : wallets) {
                if (stop.stop_requested()) return;
                const auto& w = universe_.style(i);
                {
                    std::lock_guard lock(mutex_);
                    // Looked up again for each wallet, because a query on another thread may have
                    // analysed it since the pool was counted.
                    const auto f = analyses_.find({period, w.address});
                    if (f != analyses_.end() && f->second.analyzedAt >= run->startedAt) continue;
                    job_.current = w.address;
                }
                const auto began = std::chrono::steady_clock::now();
                auto a = analyseWallet(universe_, w, period, clock_.nowMs(), false);
                store(a);
                // Reading a public history takes time on the platform; the pace stays visible.
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
                const double took = std::chrono::duration<double, std::milli>(
                                        std::chrono::steady_clock::now() - began).count();
                std::lock_guard lock(mutex_);
                // Moving average giving the latest wallet a weight of one fifth: an average of 100
                // ms followed by a wallet of 50 ms becomes 90 ms. One slow wallet therefore barely
                // shifts the remaining time shown.
                job_.msPerTrader = job_.msPerTrader * 0.8 + took * 0.2;
                ++job_.done;
                if (!a.ok) ++job_.failed;
                remember(a);
            }
            store_.write([&](SQLite::Database& db) {
                // Matching started_at matters: if startAnalysis() replaced the run with a fresh
                // one meanwhile, this update touches no row and the new run stays open.
                SQLite::Statement q(db,
                                    "UPDATE trader_runs SET completed_at = ? WHERE source = 'hyperliquid'"
                                    " AND period = ? AND started_at = ?");
                q.bind(1, static_cast<std::int64_t>(clock_.nowMs()));
                q.bind(2, period);
                q.bind(3, static_cast<std::int64_t>(run->startedAt));
                q.exec();
            });
        } catch (const std::exception& e) {
            log::error(std::string("traders: analysis failed: ") + e.what());
        }
        std::lock_guard lock(mutex_);
        job_.running = false;
        job_.finished = true;
        job_.current.reset();
    }
}

// Call with mutex_ held. A period already queued or in progress is not added twice; the return
// value tells whether it was added.
bool TraderService::enqueue(int period) {
    if (job_.running && job_.period == period) return false;
    if (std::find(job_.queued.begin(), job_.queued.end(), period) != job_.queued.end()) return false;
    job_.queued.push_back(period);
    wake_.notify_all();
    return true;
}

// Needs at least one capture and throws without one. The run row is written before the period is
// queued, because the worker reads that row as soon as it wakes.
json TraderService::startAnalysis(int period, bool more, bool fresh) {
    const auto days = captureDays();
    if (days.empty())
        throw std::runtime_error("no capture");  // the route answers before: see traders_area
    const auto now = clock_.nowMs();
    auto run = readRun(period);
    store_.write([&](SQLite::Database& db) {
        if (!run || fresh) {
            // A fresh run keeps the pool size reached earlier, and `more` has no effect on this
            // branch.
            const int size = run ? run->poolSize : kPoolStart;
            SQLite::Statement q(db,
                                "INSERT OR REPLACE INTO trader_runs(source, period, started_at, capture_day,"
                                " pool_size, completed_at) VALUES ('hyperliquid', ?, ?, ?, ?, NULL)");
            q.bind(1, period);
            q.bind(2, static_cast<std::int64_t>(now));
            q.bind(3, days.back());
            q.bind(4, size);
            q.exec();
        } else {
            // Continues the existing run: started_at and capture_day stay as they were, so wallets
            // already analysed still count and the added ones are what remains. Growth stops at
            // kPoolMax.
            SQLite::Statement q(db,
                                "UPDATE trader_runs SET pool_size = ?, completed_at = NULL"
                                " WHERE source = 'hyperliquid' AND period = ?");
            q.bind(1, more ? std::min(kPoolMax, run->poolSize + kPoolStep) : run->poolSize);
            q.bind(2, period);
            q.exec();
        }
    });
    std::lock_guard lock(mutex_);
    enqueue(period);
    return jobJsonLocked();
}

json TraderService::jobJson() {
    std::lock_guard lock(mutex_);
    return jobJsonLocked();
}

// Call with mutex_ held; it exists apart from jobJson() for callers that already own the lock.
// After a run, the period and counts of that last job stay visible with the state "done".
json TraderService::jobJsonLocked() {
    json queued = json::array();
    for (const int p : job_.queued) queued.push_back(p);
    const auto state = job_.running ? "running" : job_.finished ? "done" : "idle";
    json eta = nullptr;
    // With 40 wallets left at 30 ms each, this gives 1,200 ms. When nothing is running it stays
    // null.
    if (job_.running) eta = static_cast<std::int64_t>((job_.total - job_.done) * job_.msPerTrader);
    return {{"state", state},
            {"period", job_.period ? json(*job_.period) : json()},
            {"queued", queued},
            {"total", job_.total},
            {"done", job_.done},
            {"failed", job_.failed},
            {"current", job_.current ? json(*job_.current) : json()},
            {"startedAt", job_.startedAt ? json(*job_.startedAt) : json()},
            {"etaMs", eta}};
}

json TraderService::captureInfo(const std::string& day) {
    return store_.read([&](SQLite::Database& db) -> json {
        SQLite::Statement q(db,
                            "SELECT captured_at, rows FROM trader_captures WHERE source = 'hyperliquid'"
                            " AND day = ?");
        q.bind(1, day);
        if (!q.executeStep()) return nullptr;
        return {{"day", day}, {"capturedAt", q.getColumn(0).getInt64()}, {"rows", q.getColumn(1).getInt()}};
    });
}

// An index outside the statistics, which includes any index before they are first computed, gives
// an empty series instead of an error.
TraderService::DailySeries TraderService::dailySeries(int wallet) {
    std::lock_guard lock(mutex_);
    if (wallet < 0 || static_cast<std::size_t>(wallet) >= stats_.pnl.size()) return {};
    return {stats_.firstDay * kDayMs, stats_.pnl[static_cast<std::size_t>(wallet)],
            stats_.volume[static_cast<std::size_t>(wallet)]};
}

json TraderService::latestCapture() {
    const auto days = captureDays();
    return days.empty() ? json() : captureInfo(days.back());
}

json TraderService::captureStateJson() {
    // Read before mutex_ is taken, which keeps the database query out of the locked section.
    const auto days = captureDays();
    std::lock_guard lock(mutex_);
    return {{"state", captureStateName_},
            {"error", captureError_ ? json(*captureError_) : json()},
            {"days", days}};
}

json TraderService::analysisJson(const Analysis& a, bool full) {
    json indicators = nullptr;
    if (a.ok) {
        indicators = a.indicators;
        // The curve is dropped from the local copy for list rows, where it would be repeated for
        // each wallet; detail() asks for the full form.
        if (!full) indicators.erase("pnlCurve");
    }
    return {{"status", a.ok ? "ok" : "failed"},
            {"error", a.error ? json(*a.error) : json()},
            {"analyzedAt", a.analyzedAt},
            {"indicators", std::move(indicators)},
            {"alerts", a.alerts},
            {"longRun", nullptr}};
}

// Call with mutex_ held, since it reads analyses_. A wallet not yet analysed keeps null for
// "analysis" and "copy".
json TraderService::rowJson(const BoardRow& r, int period, const std::set<std::string>& follows,
                            const std::optional<CopyWallet>& wallet) {
    const auto& w = universe_.style(r.wallet);
    json row = {{"address", w.address},
                {"displayName", w.displayName ? json(*w.displayName) : json()},
                {"accountValue", r.accountValue},
                {"rank", r.rank},
                {"previousRank", r.previousRank ? json(*r.previousRank) : json()},
                {"progression", r.progression ? json(*r.progression) : json()},
                {"newEntry", r.newEntry},
                {"periodPnl", r.pnl},
                {"periodRoi", figureJson(r.roi)},
                {"periodVolume", r.volume},
                {"activityChange", figureJson(r.activityChange)},
                {"following", follows.count(w.address) > 0},
                {"analysis", nullptr},
                {"copy", nullptr}};
    if (const auto f = analyses_.find({period, w.address}); f != analyses_.end()) {
        row["analysis"] = analysisJson(f->second, false);
        if (f->second.copy) {
            // The stored summary does not depend on the user's capital or leverage. They are
            // applied here at reading time, so changing them needs no new analysis.
            const auto cw = wallet.value_or(CopyWallet{});
            row["copy"] = copyMeasuresJson(measureCopy(*f->second.copy, cw.capital, cw.maxLeverage));
        }
    }
    return row;
}

namespace {

std::set<std::string> followsOf(store::Store& store, const std::string& userId) {
    return store.read([&](SQLite::Database& db) {
        std::set<std::string> out;
        SQLite::Statement q(db, "SELECT address FROM trader_follows WHERE user_id = ? AND source = 'hyperliquid'");
        q.bind(1, userId);
        while (q.executeStep()) out.insert(q.getColumn(0).getString());
        return out;
    });
}

}  // namespace

// The database reads and captureStateJson() come before the lock, because captureStateJson() takes
// mutex_ itself. With withRows false no ranking is built, which gives trendingListBody() a cheap
// header.
json TraderService::trendingList(const std::string& userId, int period,
                                 const std::optional<CopyWallet>& wallet, bool withRows) {
    const auto follows = followsOf(store_, userId);
    const auto days = captureDays();
    const auto state = captureStateJson();
    const auto run = readRun(period);
    json list = {{"source", "hyperliquid"},
                 {"sourceLabel", "Hyperliquid"},
                 {"period", period},
                 {"capture", nullptr},
                 {"captureState", state},
                 {"rows", json::array()},
                 {"disclaimer", kDisclaimer}};
    const std::string day = days.empty() ? "" : days.back();
    const auto refDay = day.empty() ? "" : dayText(dayStart(day) - kReferenceLagDays * kDayMs);
    const bool progressable =
        !day.empty() && std::find(days.begin(), days.end(), refDay) != days.end();
    std::string availableFrom;
    // Progression becomes possible once the oldest capture is old enough to be the reference: with
    // a lag of 7 days and a first capture on the 3rd, that is the 10th.
    if (!days.empty() && !progressable)
        availableFrom = dayText(dayStart(days.front()) + kReferenceLagDays * kDayMs);
    // refDay is cut up only when progressable holds; on an empty text substr(8, 2) would throw.
    // "2024-03-09" is shown as 09/03/2024. The 7 days are written out in the French text, so they
    // must be changed together with kReferenceLagDays.
    list["progression"] = {
        {"available", progressable},
        {"referenceDay", progressable ? json(refDay) : json()},
        {"availableFrom", availableFrom.empty() ? json() : json(availableFrom)},
        {"rankingAvailable", !day.empty()},
        {"message", progressable
                        ? "Progression mesurée contre la capture du " + refDay.substr(8, 2) + "/" +
                              refDay.substr(5, 2) + "/" + refDay.substr(0, 4) + ", 7 jours plus tôt."
                        : "La progression se mesure contre la capture d'il y a 7 jours."}};
    const int size = run ? run->poolSize : kPoolStart;
    list["pool"] = {{"size", size},
                    {"max", kPoolMax},
                    {"step", kPoolStep},
                    {"description", "Les " + std::to_string(size) +
                                        " traders qui progressent le plus dans le classement " +
                                        std::to_string(period) + " jours sont analysés."},
                    {"order", progressable ? "progression" : "rank"}};
    if (run)
        list["analysis"] = {{"startedAt", run->startedAt},
                            {"captureDay", run->captureDay},
                            {"completedAt", run->completedAt ? json(*run->completedAt) : json()}};
    else
        list["analysis"] = nullptr;
    const auto cw = wallet.value_or(CopyWallet{});
    list["copyWallet"] = {{"capital", cw.capital}, {"maxLeverage", cw.maxLeverage}};
    list["capture"] = day.empty() ? json() : captureInfo(day);
    std::lock_guard lock(mutex_);
    list["job"] = jobJsonLocked();
    if (!withRows) return list;
    // Captures may already be in the database while the statistics are still empty, as after a
    // restart. The list then goes out without rows, since board() would index columns that do not
    // exist.
    if (day.empty() || stats_.days == 0) return list;
    std::map<int, int> previous;
    std::set<int> known;
    if (progressable)
        for (const auto& r : board(refDay, period)) {
            previous[r.wallet] = r.rank;
            known.insert(r.wallet);
        }
    auto& rows = list["rows"];
    // Rows are taken by value so that the previous rank and progression are not written into the
    // stored board.
    for (auto r : board(day, period)) {
        if (progressable) {
            if (const auto p = previous.find(r.wallet); p != previous.end()) {
                r.previousRank = p->second;
                r.progression = p->second - r.rank;
            } else {
                r.newEntry = true;
            }
        }
        rows.push_back(rowJson(r, period, follows, wallet));
    }
    return list;
}

// Writes the list as text, reusing rows already serialised for the same period, capital and
// leverage. Only the header and the user's follows are worked out anew on a cache hit.
std::string TraderService::trendingListBody(const std::string& userId, int period,
                                           const std::optional<CopyWallet>& wallet) {
    // As the JSON answers are written: invalid UTF-8 replaced rather than thrown half-way.
    const auto sent = [](const json& j) { return j.dump(-1, ' ', false, json::error_handler_t::replace); };
    const auto cw = wallet.value_or(CopyWallet{});
    const std::tuple<int, double, double> key{period, cw.capital, cw.maxLeverage};
    json head = trendingList(userId, period, wallet, false);
    // The capture's text serves as the cache stamp: a new day, time or row count changes it and
    // the old rows no longer match.
    const std::string capture = head["capture"].dump();
    std::vector<std::string> texts, addresses;
    bool hit = false;
    {
        std::lock_guard lock(mutex_);
        if (const auto c = rowsCache_.find(key); c != rowsCache_.end() &&
                                                 c->second.capture == capture &&
                                                 c->second.analysesVersion == analysesVersion_) {
            texts = c->second.texts;
            addresses = c->second.addresses;
            hit = true;
        }
    }
    if (!hit) {
        std::uint64_t version = 0;
        {
            std::lock_guard lock(mutex_);
            // Read before the rows are built. If an analysis lands during the build, the entry
            // carries the older version and the next request rebuilds it, rather than treating
            // incomplete rows as current.
            version = analysesVersion_;
        }
        // Built for nobody's follows, so one entry serves every user.
        auto full = trendingList("", period, wallet);
        if (full["capture"].dump() != capture) return sent(full);  // a capture landed meanwhile
        // The header is replaced as well, so that it and the rows come from the same build.
        head = std::move(full);
        for (auto& r : head["rows"]) {
            addresses.push_back(r["address"].get<std::string>());
            texts.push_back(sent(r));
        }
        head.erase("rows");
        std::lock_guard lock(mutex_);
        // Capital and leverage are part of the key, so entries could pile up; a new key beyond 8
        // entries pushes out the first one in the container's order.
        if (rowsCache_.size() >= 8 && !rowsCache_.count(key)) rowsCache_.erase(rowsCache_.begin());
        rowsCache_[key] = {capture, version, texts, addresses};
    }
    // On a hit the header still carries its empty "rows" array, which would appear twice in the
    // answer once the texts are appended.
    head.erase("rows");
    const auto follows = followsOf(store_, userId);
    std::string body = sent(head);
    body.pop_back();  // the closing brace: the rows follow
    // The fixed text added below is 11 characters, within the 16 reserved, plus one comma per row.
    // Marking a row as followed shortens it by one, so the body never outgrows this size.
    std::size_t size = body.size() + 16;
    for (const auto& t : texts) size += t.size() + 1;
    body.reserve(size);
    body += ",\"rows\":[";
    // Must match the compact output of sent(), which puts no space after the colon. A display name
    // containing these words cannot match, because its quotes are escaped in the text.
    static const std::string notFollowing = "\"following\":false";
    for (std::size_t k = 0; k < texts.size(); ++k) {
        if (k) body += ',';
        if (follows.count(addresses[k])) {
            std::string t = texts[k];
            if (const auto at = t.find(notFollowing); at != std::string::npos)
                t.replace(at, notFollowing.size(), "\"following\":true");
            body += t;
        } else {
            body += texts[k];
        }
    }
    body += "]}";
    return body;
}

// The analysis is obtained first, so that the list built next already shows it in this wallet's
// row. "row" stays null for a wallet outside the current ranking, and "pastReadable" is true when
// the analysis succeeded but was cut at the fill cap.
json TraderService::detail(const std::string& userId, const std::string& address, int period,
                           const std::optional<CopyWallet>& wallet) {
    const auto a = analysisOf(address, period);
    const auto list = trendingList(userId, period, wallet);
    json row = nullptr;
    for (const auto& r : list["rows"])
        if (r["address"] == address) row = r;
    const auto follows = followsOf(store_, userId);
    const auto* w = universe_.find(address);
    json analysis = analysisJson(a, true);
    analysis["notes"] = json::array();
    analysis["positions"] = a.positions;
    analysis["fillsComplete"] = a.fillsComplete;
    analysis["fillsFrom"] = a.fillsFrom ? json(*a.fillsFrom) : json();
    json copy = nullptr;
    if (a.copy) {
        const auto cw = wallet.value_or(CopyWallet{});
        copy = copyMeasuresJson(measureCopy(*a.copy, cw.capital, cw.maxLeverage));
    }
    return {{"source", "hyperliquid"},
            {"period", period},
            {"address", address},
            {"displayName", w && w->displayName ? json(*w->displayName) : json()},
            {"capture", list["capture"]},
            {"row", row},
            {"analysis", analysis},
            {"fiche", nullptr},
            {"ficheRefusal", nullptr},
            {"following", follows.count(address) > 0},
            {"copy", copy},
            {"pastReadable", a.ok && !a.fillsComplete},
            {"disclaimer", kDisclaimer}};
}

// Computes a new analysis whatever is remembered, then answers through detail(), which finds it in
// analyses_.
json TraderService::reanalyse(const std::string& userId, const std::string& address, int period,
                              const std::optional<CopyWallet>& wallet, bool readPast) {
    const auto* w = universe_.find(address);
    if (w) {
        // Reading past fills is remembered per address, not per period: once asked for, later
        // calls here include them even with readPast false.
        const bool past = readPast || store_.read([&](SQLite::Database& db) {
            SQLite::Statement q(db, "SELECT 1 FROM trader_past_reads WHERE source = 'hyperliquid' AND address = ?");
            q.bind(1, address);
            return q.executeStep();
        });
        if (readPast)
            store_.write([&](SQLite::Database& db) {
                SQLite::Statement q(db,
                                    "INSERT OR REPLACE INTO trader_past_reads(source, address, read_at)"
                                    " VALUES ('hyperliquid', ?, ?)");
                q.bind(1, address);
                q.bind(2, static_cast<std::int64_t>(clock_.nowMs()));
                q.exec();
            });
        auto a = analyseWallet(universe_, *w, period, clock_.nowMs(), past);
        store(a);
        std::lock_guard lock(mutex_);
        remember(a);
    } else {
        std::lock_guard lock(mutex_);
        // Forgetting the entry makes analysisOf(), called through detail(), record the failure
        // again with the present time.
        analyses_.erase({period, address});
        ++analysesVersion_;
    }
    return detail(userId, address, period, wallet);
}

}  // namespace tavro::traders

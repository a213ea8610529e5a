/*
 * Answers the daily routes. Each answer takes the clock once, asks when its sources were last
 * read, and computes the data as of that reading, so a failing source keeps showing its last good
 * state along with its error. Summaries go through a job row per slot: a request claims it as
 * writing, and a later look turns it into ready, retry or failed. No background task does this, so
 * the finishing step must run before the state is read.
 */
#include "daily/daily_service.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <map>

#include "ai/call_log.h"
#include "daily/daily_records.h"
#include "daily/paris_time.h"
#include "daily/source_faults.h"
#include "daily/summary_slots.h"
#include "daily/watchlist.h"
#include "market/market_directory.h"
#include "market/market_records.h"

namespace tavro::daily {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// The dex name serves twice: as the source whose reading is asked for, and as the value compared
// with the dex of each coin.
struct Dex {
    const char* dex;
    const char* deployer;
};
constexpr Dex kDexes[] = {{"xyz", "XYZ (simulation locale)"}, {"flx", "Felix (simulation locale)"}};

// The markets of one scope (main: no dex) in a reading; none when never read.
std::vector<Quote> marketsOf(const Freshness& f, std::string_view dex) {
    std::vector<Quote> out;
    if (!f.fetchedMs) return out;
    for (const auto& q : *snapshotAt(*f.fetchedMs))
        if (dexOf(q.coin) == dex) out.push_back(q);
    return out;
}

}  // namespace

// Takes ownership of the model, which the summary methods use without testing for null.
DailyService::DailyService(store::Store& store, const clock::Clock& clock,
                           std::unique_ptr<SummaryModel> model)
    : store_(store), clock_(clock), model_(std::move(model)) {}

nlohmann::json DailyService::board() const {
    const auto f = readingOf(store_, "hyperliquid", clock_.nowMs());
    // The empty dex name selects the main markets.
    return boardJson(f, marketsOf(f, ""));
}

nlohmann::json DailyService::dexBoards() const {
    const auto now = clock_.nowMs();
    const auto main = readingOf(store_, "hyperliquid", now);
    auto dexes = nlohmann::json::array();
    for (const auto& d : kDexes) {
        // Each dex has its own reading and error, so one can fail while the other still lists its
        // markets. The outer freshness is that of the main source.
        const auto f = readingOf(store_, d.dex, now);
        auto list = nlohmann::json::array();
        for (const auto& q : marketsOf(f, d.dex)) list.push_back(boardMarketJson(q));
        dexes.push_back(
            freshnessJson(f, {{"dex", d.dex}, {"deployer", d.deployer}, {"markets", list}}));
    }
    return freshnessJson(main, {{"network", kNetwork}, {"dexes", dexes}});
}

nlohmann::json DailyService::quotes(const std::string& userId) const {
    const auto now = clock_.nowMs();
    const auto coins = loadWatchlist(store_, userId);
    const auto main = readingOf(store_, "hyperliquid", now);
    std::map<std::string, Freshness> dexReadings;
    auto dexes = nlohmann::json::object();
    for (const auto& d : kDexes) {
        dexReadings[d.dex] = readingOf(store_, d.dex, now);
        dexes[d.dex] = freshnessJson(dexReadings[d.dex], {{"source", d.deployer}});
    }
    auto quotes = nlohmann::json::array();
    auto missing = nlohmann::json::array();
    auto markets = nlohmann::json::array();
    for (const auto& coin : coins) {
        const auto* m = market::findMarket(coin);
        // Unknown coins and coins not listed at this time are reported as missing rather than
        // dropped, so the user can still see them in the list.
        if (!m || !market::listedAt(*m, now)) {
            missing.push_back(coin);
            continue;
        }
        // Volumes in the directory entries are those of the market's own reading.
        const auto dex = std::string(dexOf(coin));
        // A coin is priced from the reading of its own source. A dex outside kDexes gets an empty
        // reading inserted here, and so no quote.
        const auto& f = dex.empty() ? main : dexReadings[dex];
        std::optional<Quote> q;
        if (f.fetchedMs)
            for (const auto& x : *snapshotAt(*f.fetchedMs))
                if (x.coin == coin) q = x;
        // A listed coin whose source was never read still gets its directory entry, with volume 0,
        // but no quote; it is not missing either. The integer division drops the cents: 123456
        // gives 1234.
        markets.push_back(
            market::marketEntry(*m, q ? static_cast<double>(q->volumeCents / 100) : 0.0));
        if (q) quotes.push_back(quoteJson(*q));
    }
    return freshnessJson(main, {{"network", kNetwork},
                                {"coins", coins},
                                {"quotes", quotes},
                                {"missing", missing},
                                {"defaults", defaultCoins()},
                                {"max", kMaxPerCategory},
                                {"dexes", dexes},
                                {"markets", markets}});
}

nlohmann::json DailyService::saveWatchlist(const std::string& userId,
                                           const nlohmann::json& body) const {
    // The prefix is needed: inside the class, the plain name would find this method and not the
    // free function.
    daily::saveWatchlist(store_, userId, body, clock_.nowMs());
    // Read back from the store, so the answer shows the list as it was saved.
    return quotes(userId);
}

nlohmann::json DailyService::movers() const {
    const auto f = readingOf(store_, "coingecko", clock_.nowMs());
    // These values stand when the source was never read; a null "compared" tells that case from a
    // reading in which no coin could be compared.
    nlohmann::json record = {{"attribution",
                              "Données de marché simulées par le moteur local, "
                              "à la manière de CoinGecko"},
                             {"attributionUrl", "https://www.coingecko.com/"},
                             {"universe", 100},
                             {"excluded", 0},
                             {"compared", nullptr},
                             {"gainers", nlohmann::json::array()},
                             {"losers", nlohmann::json::array()}};
    if (f.fetchedMs) {
        const auto t = moversAt(*f.fetchedMs);
        record["universe"] = t.universe;
        record["excluded"] = t.excluded;
        record["compared"] = t.compared;
        for (const auto& m : t.gainers) record["gainers"].push_back(moverJson(m));
        for (const auto& m : t.losers) record["losers"].push_back(moverJson(m));
    }
    return freshnessJson(f, record);
}

nlohmann::json DailyService::agenda() const {
    const auto now = clock_.nowMs();
    const auto f = readingOf(store_, "calendar", now);
    const auto bls = readingOf(store_, "bls", now);
    // The day follows the clock, not the reading, so the agenda moves on at midnight in Paris even
    // when the calendar's last reading is older.
    const auto today = parisDate(now);
    auto events = nlohmann::json::array();
    auto upcoming = nlohmann::json::array();
    if (f.fetchedMs) {
        // Published values as of the agency's last good reading.
        const auto actualsAt = bls.fetchedMs.value_or(0);
        // An event that came due after the agency's last reading shows no published value yet.
        // With no reading at all, the flag turns published values off and the time 0 is only a
        // filler.
        for (const auto& e : AgendaCalendar::day(today, actualsAt, bls.fetchedMs.has_value()))
            events.push_back(agendaEventJson(e));
        for (const auto& e : AgendaCalendar::upcoming(today, now))
            upcoming.push_back(agendaEventJson(e));
    }
    // The agency's error has its own key, since the calendar itself can be fine while published
    // values are late.
    return freshnessJson(f, {{"day", dayText(today)},
                             {"source", AgendaCalendar::source},
                             {"sourceUrl", AgendaCalendar::sourceUrl},
                             {"actualsError", bls.error ? nlohmann::json("BLS : " + *bls.error)
                                                        : nlohmann::json(nullptr)},
                             {"events", events},
                             {"upcoming", upcoming}});
}

nlohmann::json DailyService::news() const {
    const auto now = clock_.nowMs();
    std::vector<NewsItem> items;
    auto sources = nlohmann::json::array();
    bool any = false;
    for (const auto& s : NewsFeed::sources()) {
        const auto f = readingOf(store_, s.id, now);
        sources.push_back(
            freshnessJson(f, {{"id", s.id}, {"name", s.name}, {"category", s.category}}));
        if (!f.fetchedMs) continue;
        any = true;
        // The 24 hours end at the source's own reading, not now, so a source that stopped
        // answering keeps its last items instead of slowly emptying.
        for (auto& item : NewsFeed::published(s, *f.fetchedMs - kDayMs, *f.fetchedMs))
            if (webAddress(item.url)) items.push_back(std::move(item));
    }
    // Stable, so items published at the same time keep the order of the sources.
    std::stable_sort(items.begin(), items.end(), [](const NewsItem& a, const NewsItem& b) {
        return a.publishedMs > b.publishedMs;
    });
    auto list = nlohmann::json::array();
    for (const auto& n : items) list.push_back(newsItemJson(n));
    // "available" tells an empty day from sources that were never read: one reading is enough to
    // make it true, even with no items.
    return {{"items", list}, {"sources", sources}, {"available", any}};
}

// Everything is taken as of readMs, which is the start of the job, so the inputs do not depend on
// when the writing is finished.
SummaryInputs DailyService::summaryInputs(std::int64_t readMs) {
    SummaryInputs in;
    const auto snapshot = snapshotAt(readMs);
    std::vector<Quote> main;
    for (const auto& q : *snapshot)
        if (dexOf(q.coin).empty()) main.push_back(q);
    const auto b = breadthOf(main);
    in.counted = b.counted;
    in.up = b.up;
    in.down = b.down;
    in.flat = b.flat;
    for (const auto& q : main)
        if (q.coin == "BTC" || q.coin == "ETH") in.leaders.push_back(q);
    const auto t = moversAt(readMs);
    in.universe = t.universe;
    if (!t.gainers.empty()) in.gainer = t.gainers.front();
    if (!t.losers.empty()) in.loser = t.losers.front();
    const auto today = parisDate(readMs);
    // Events come by time, so the first match is the nearest. Only the current Paris day is
    // searched: after its last medium or high event, nextEvent stays unset.
    for (const auto& e : AgendaCalendar::day(today, readMs, false))
        if (e.timeMs > readMs && e.importance != "low") {
            in.nextEvent = e;
            break;
        }
    for (const auto& s : NewsFeed::sources()) {
        auto items = NewsFeed::published(s, readMs - kDayMs, readMs);
        // At most one item per source, and from French sources only.
        if (!items.empty() && s.language == "fr") in.news.push_back(items.front());
    }
    std::sort(in.news.begin(), in.news.end(),
              [](const NewsItem& x, const NewsItem& y) { return x.publishedMs > y.publishedMs; });
    return in;
}

void DailyService::finishWriting(std::int64_t now) {
    // Lazily, on the next look after the writing time: the clock decides, so tests can move it.
    const auto slot = slotAt(now);
    // Most looks find nothing to finish: a read decides before any write is taken.
    const auto pending = store_.read([&](store::Connection& c) {
        auto q = c.prepare(
            "SELECT count(*) FROM daily_summary_jobs WHERE status = 'writing' AND started_ms <= ?");
        q->bind(1, static_cast<std::int64_t>(now - kWritingMs));
        return q->executeStep() && q->getColumn(0).getInt() > 0;
    });
    if (!pending) return;
    // The same condition is queried again, because another caller may have finished the jobs since
    // the read; this loop then finds nothing.
    store_.write([&](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "SELECT slot, user_id, started_ms, attempts FROM daily_summary_jobs "
                            "WHERE status = 'writing' AND started_ms <= ?");
        q.bind(1, static_cast<std::int64_t>(now - kWritingMs));
        struct Job {
            std::string slot, user;
            std::int64_t started;
            int attempts;
        };
        // The rows are copied out before any change, since the loop below updates the table being
        // queried.
        std::vector<Job> jobs;
        while (q.executeStep())
            jobs.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(),
                            q.getColumn(2).getInt64(), q.getColumn(3).getInt()});
        for (const auto& job : jobs) {
            // The end is counted from the start of the job, not from now, so the stored times are
            // the same whether someone looks at once or hours later.
            const auto doneAt = job.started + kWritingMs;
            std::string error;
            DailySummary summary;
            // A fault set on the summary source replaces the writing: the model is not called, and
            // the call is logged below with the counts of an empty summary.
            const auto fault = readingOf(store_, "summary", doneAt);
            if (fault.error) {
                error = *fault.error;
            } else {
                summary = model_->write(job.slot, summaryInputs(job.started), doneAt);
                // An empty text means accepted. A refused summary takes the same path as a failed
                // call and is not stored.
                error = checkSummary(summary);
                if (!error.empty()) error = "résumé refusé par la vérification : " + error;
            }
            ai::recordCall(db, {job.user, "daily", "write-summary", model_->id(),
                                summary.inputTokens, summary.outputTokens, 0, kWritingMs, doneAt});
            if (error.empty()) {
                // The values go by position, so they must follow the column order of the schema:
                // slot, written_ms, body.
                SQLite::Statement put(db,
                                      "INSERT OR REPLACE INTO daily_summaries VALUES (?, ?, ?)");
                put.bind(1, job.slot);
                put.bind(2, doneAt);
                put.bind(3, summaryJson(summary).dump());
                put.exec();
                SQLite::Statement done(
                    db,
                    "UPDATE daily_summary_jobs SET status = 'ready', error = NULL "
                    "WHERE slot = ?");
                done.bind(1, job.slot);
                done.exec();
            } else {
                // One more try after a pause, within the same slot; then the slot has failed.
                const bool retry = job.attempts < 2 && job.slot == slot.slot;
                SQLite::Statement fail(db,
                                       "UPDATE daily_summary_jobs SET status = ?, retry_ms = ?, "
                                       "error = ? WHERE slot = ?");
                fail.bind(1, retry ? "retry" : "failed");
                // Also written for a failed job, where it has no effect: only the retry status
                // looks at it.
                fail.bind(2, doneAt + kRetryMs);
                fail.bind(3, error);
                fail.bind(4, job.slot);
                fail.exec();
            }
        }
    });
}

// Only reads, so a job whose writing time is over still shows as writing unless finishWriting ran
// first.
nlohmann::json DailyService::stateAt(std::int64_t now) {
    const auto slot = slotAt(now);
    struct Row {
        std::string status;
        std::optional<std::int64_t> retryMs;
        std::optional<std::string> error;
    };
    const auto row = store_.read([&](store::Connection& c) -> std::optional<Row> {
        auto q = c.prepare("SELECT status, retry_ms, error FROM daily_summary_jobs WHERE slot = ?");
        q->bind(1, slot.slot);
        if (!q->executeStep()) return std::nullopt;
        Row r{q->getColumn(0).getString(), {}, {}};
        if (!q->getColumn(1).isNull()) r.retryMs = q->getColumn(1).getInt64();
        if (!q->getColumn(2).isNull()) r.error = q->getColumn(2).getString();
        return r;
    });
    // The summary shown: the slot's, else the latest before it.
    const auto latest = store_.read([&](store::Connection& c) -> std::optional<std::string> {
        // Slots are compared as text, so their names must sort in time order.
        auto q = c.prepare(
            "SELECT body FROM daily_summaries WHERE slot <= ? ORDER BY slot DESC LIMIT 1");
        q->bind(1, slot.slot);
        if (!q->executeStep()) return std::nullopt;
        return q->getColumn(0).getString();
    });
    std::string status;
    std::optional<std::string> error;
    // The order matters: a model that is not ready hides any job state. With no job yet, a summary
    // is due only once the main market source has been read, as there would be no prices to write
    // about.
    if (!model_->ready()) {
        status = "no-key";
    } else if (!row) {
        status = readingOf(store_, "hyperliquid", now).fetchedMs ? "due" : "waiting";
    } else if (row->status == "ready") {
        status = "ready";
    } else if (row->status == "writing") {
        status = "writing";
    } else if (row->status == "retry") {
        // Due from the exact millisecond of retry_ms, which agrees with the <= in the claim made
        // by requestSummary.
        status = row->retryMs && now < *row->retryMs ? "waiting" : "due";
        error = row->error;
    } else {
        status = "failed";
        error = row->error;
    }
    nlohmann::json summary = nullptr;
    bool current = false;
    if (latest) {
        summary = nlohmann::json::parse(*latest);
        // False when the summary shown comes from an earlier slot, for instance while the present
        // one is being written.
        current = summary.at("slot") == slot.slot;
    }
    return {{"status", status},
            {"slot", slot.slot},
            {"slotStartMs", slot.startMs},
            {"nextSlotMs", slot.nextMs},
            {"summary", summary},
            {"current", current},
            {"error", error ? nlohmann::json(*error) : nlohmann::json(nullptr)}};
}

nlohmann::json DailyService::summaryState() {
    const auto now = clock_.nowMs();
    finishWriting(now);
    return stateAt(now);
}

nlohmann::json DailyService::requestSummary(const std::string& userId) {
    const auto now = clock_.nowMs();
    finishWriting(now);
    const auto state = stateAt(now);
    // Only a due slot can be claimed; in the other states the request just returns what is there.
    if (state.at("status") != "due") return state;
    const auto slot = state.at("slot").get<std::string>();
    // Two users can both see the slot as due. The first inserts the row; the second meets it as
    // writing, the WHERE does not match and nothing changes. After a failed first attempt, the
    // claim moves attempts from 1 to 2, so another failure is final.
    store_.write([&](SQLite::Database& db) {
        // Whoever comes first starts it; the check and the claim are one transaction.
        SQLite::Statement s(
            db,
            "INSERT INTO daily_summary_jobs (slot, status, user_id, started_ms, attempts) "
            "VALUES (?, 'writing', ?, ?, 1) ON CONFLICT(slot) DO UPDATE SET "
            "status = 'writing', user_id = excluded.user_id, started_ms = excluded.started_ms, "
            "attempts = attempts + 1 WHERE daily_summary_jobs.status = 'retry' "
            "AND daily_summary_jobs.retry_ms <= excluded.started_ms");
        s.bind(1, slot);
        s.bind(2, userId);
        s.bind(3, static_cast<std::int64_t>(now));
        s.exec();
    });
    // Read again after the claim, so the user who came second also gets the writing state.
    return stateAt(now);
}

}  // namespace tavro::daily

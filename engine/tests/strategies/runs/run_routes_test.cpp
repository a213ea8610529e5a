/*
 * Tests backtest runs at two levels: through the HTTP routes with workers on their threads, and
 * directly on the run store. The route tests launch a run, poll until it leaves "running", then
 * check settings, ownership, deletion, repeatability and the shape of the answer. The store tests
 * check the rules behind this: a finished run stays finished, one engine start takes a run up
 * once, and a run with its attempts used up is failed. Route tests share a fixture whose
 * strategies are picked by their seeding position.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <latch>
#include <set>
#include <thread>

#include "strategies/library/library_area.h"
#include "strategies/library/strategy_seed.h"
#include "strategies/library/strategy_store.h"
#include "strategies/runs/run_store.h"
#include "strategies/runs/run_workers.h"
#include "strategies/runs/runs_area.h"
#include "support/engine_fixture.h"

namespace tavro::rules::runs {
namespace {

using nlohmann::json;
using support::kAlice;

constexpr std::int64_t kNow = 1'797'800'000'000;  // December 2026: BTC has four years of history

// The run routes, with the run workers on their threads.
class RunRoutes : public support::EngineFixture {
  protected:
    RunRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override {
        rules::install(areas);
        // Resolves to the runs area's install, the one for this namespace, while the library's is
        // named in full.
        install(areas);
    }
    // The base builds the areas and the store used below. Workers start before the seeding, which
    // is harmless to the order since no run exists until a test launches one.
    void SetUp() override {
        EngineFixture::SetUp();
        for (auto& w : areas_->workers) threads_.emplace_back(w);
        ids_ = seedLibrary(*store_, kAlice, kNow);
    }

    std::string runs(const std::string& id) { return "/api/rules/strategies/" + id + "/runs"; }

    // Uses EXPECT because ASSERT needs a function returning void. After a refusal the test
    // therefore goes on with the error body, and later checks on that run fail too.
    json launch(const std::string& id, const json& body) {
        const auto a = call("POST", runs(id), body.dump());
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body;
    }

    // Sleeps for at most 400 x 25 ms, about 10 seconds. It returns on "failed" as well as "done",
    // so a test that needs figures must check the status first.
    json waitDone(const std::string& id, const std::string& runId) {
        for (int i = 0; i < 400; ++i) {
            const auto a = call("GET", runs(id) + "/" + runId);
            if (a.body.value("status", "") != "running") return a.body;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "the run never finished";
        return {};
    }

    std::vector<std::jthread> threads_;  // stopped and joined first, before the store closes
    // In seeding order, and the tests rely on it: 0 is a systematic strategy, 1 has a draft as
    // version 2, and 3 is discretionary.
    std::vector<std::string> ids_;
};

TEST_F(RunRoutes, OffersThePeriodsTheHistoryHolds) {
    const auto d = call("GET", "/api/rules/strategies/" + ids_[0]).body;
    EXPECT_EQ(d["periods"], json::array({0.5, 1, 2, 3}));  // BTC since 2023: no fifth year
    EXPECT_EQ(d["defaultYears"], 2);
}

TEST_F(RunRoutes, RefusesBadSettingsFieldByField) {
    struct Row {
        json body;
        std::string path;
    };
    // One wrong field in each row, so the single issue expected below is unambiguous. nlohmann
    // reads a braced list of key and value pairs as an object, which is why the bodies look like
    // nested lists.
    const std::vector<Row> rows = {
        {{{"version", 9}, {"years", 1}, {"capital", 10000}, {"verificationPct", 33}}, "version"},
        {{{"version", 1.5}, {"years", 1}, {"capital", 10000}, {"verificationPct", 33}}, "version"},
        {{{"version", 2}, {"years", 5}, {"capital", 10000}, {"verificationPct", 33}}, "years"},
        {{{"version", 2}, {"years", 1}, {"capital", 99}, {"verificationPct", 33}}, "capital"},
        {{{"version", 2}, {"years", 1}, {"capital", 100000001}, {"verificationPct", 33}},
         "capital"},
        {{{"version", 2}, {"years", 1}, {"capital", 10000}, {"verificationPct", 100}},
         "verificationPct"},
        {{{"version", 2}, {"years", 1}, {"capital", 10000}, {"verificationPct", -1}},
         "verificationPct"},
        {{{"version", 2}, {"years", 1}, {"capital", "10000"}, {"verificationPct", 0}}, "capital"},
        {{{"version", 2}, {"years", 1}, {"capital", 10000}, {"verificationPct", 0}, {"speed", 2}},
         "speed"},
    };
    for (const auto& row : rows) {
        const auto a = call("POST", runs(ids_[0]), row.body.dump());
        EXPECT_EQ(a.status, 422) << row.body;
        // One issue exactly: the valid fields must not be reported. Asserting the size first also
        // keeps the index below in range.
        ASSERT_EQ(a.body["issues"].size(), 1u) << a.body;
        EXPECT_EQ(a.body["issues"][0]["path"], row.path);
    }
    // Refused settings must leave nothing behind, not even a failed run.
    EXPECT_TRUE(call("GET", "/api/rules/strategies/" + ids_[0]).body["runs"].empty());
}

TEST_F(RunRoutes, RefusesAMarketWithoutHistory) {
    // Starts from valid seeded rules and changes the market alone, so the refusal can have no
    // other cause.
    auto rules = call("GET", "/api/rules/strategies/" + ids_[0]).body["strategy"];
    rules["market"] = "ZZZ9";
    const auto id = createStrategy(*store_, kAlice, "Ailleurs", kNow);
    // saveVersion returns the number it gave, 1 for the first version of a new strategy, and the
    // launch below names that number.
    ASSERT_EQ(saveVersion(*store_, kAlice, id, rules, "", true, kNow), 1);
    const auto a =
        call("POST", runs(id), R"({"version":1,"years":1,"capital":10000,"verificationPct":0})");
    EXPECT_EQ(a.status, 422);
    // The settings carry no market of their own. It comes from the chosen version's rules, so that
    // is the field reported.
    EXPECT_EQ(a.body["issues"][0]["path"], "version");
}

TEST_F(RunRoutes, IdsAreCheckedAndScopedToTheirOwner) {
    const auto run = launch(
        ids_[0], {{"version", 2}, {"years", 0.5}, {"capital", 10000}, {"verificationPct", 0}});
    const auto path = runs(ids_[0]) + "/" + run["runId"].get<std::string>();
    // Another user gets the same 404 as for a run that does not exist.
    EXPECT_EQ(call("GET", path, "", "bob").status, 404);
    // Sixteen hex digits, but the last is a capital; the next id is simply too short. Malformed
    // ids answer 404 like unknown ones, not 422.
    EXPECT_EQ(call("GET", runs(ids_[0]) + "/bt_0123456789abcdeF").status, 404);
    EXPECT_EQ(call("GET", runs(ids_[0]) + "/1").status, 404);
    EXPECT_EQ(call("GET", runs(ids_[1]) + "/" + run["runId"].get<std::string>()).status,
              404);  // not its strategy
    EXPECT_EQ(call("POST", runs("st_0000000000000000"), run["request"].dump()).status, 404);
    // Lets the launched run settle before the fixture is torn down.
    waitDone(ids_[0], run["runId"]);
}

TEST_F(RunRoutes, LaunchLocksTheDraftAndFinishesWithTheWholeResult) {
    const auto draft = ids_[1];  // version 2 is a draft
    const auto run =
        launch(draft, {{"version", 2}, {"years", 0.5}, {"capital", 2500}, {"verificationPct", 20}});
    // The launch answers before the backtest is over: it reports zero kept trades and a null
    // result, to be filled in by the worker.
    EXPECT_EQ(run["status"], "running");
    EXPECT_EQ(run["progress"]["kept"], 0);
    EXPECT_EQ(run["result"], nullptr);
    EXPECT_FALSE(run["description"].empty());
    // Launching is what locks the version, so the rules behind a run's figures can no longer be
    // edited as a draft.
    EXPECT_EQ(call("GET", "/api/rules/strategies/" + draft).body["status"], "locked");
    // A run in progress cannot be deleted: the answer is 409. The same request succeeds further
    // down, once the run is done.
    EXPECT_EQ(
        call("POST", runs(draft) + "/" + run["runId"].get<std::string>() + "/delete", "{}").status,
        409);

    const auto done = waitDone(draft, run["runId"]);
    ASSERT_EQ(done["status"], "done") << done["error"];
    // Progress belongs to a running run, so the key is gone rather than null.
    EXPECT_FALSE(done.contains("progress"));
    const auto& r = done["result"];
    // Half a year of 4h candles, on whole candles.
    const auto length = r["endMs"].get<std::int64_t>() - r["startMs"].get<std::int64_t>();
    // 14,400,000 ms is one 4h candle, so the period must hold a whole number of them.
    EXPECT_EQ(length % 14'400'000, 0);
    // Half of a 365.25-day year is 15,778,800,000 ms, or 1095.75 candles. Whole candles cannot
    // match that exactly, hence a tolerance of one candle: 1095 and 1096 both pass.
    EXPECT_NEAR(static_cast<double>(length), 15'778'800'000.0, 14'400'000.0);
    EXPECT_EQ(r["capital"], 2500);
    // A slot in the period is either a candle or counted as missing. Over 1095 slots, 3 missing
    // ones would leave 1092 candles.
    EXPECT_EQ(r["candles"].get<std::int64_t>() + r["missingCandles"].get<std::int64_t>(),
              (r["endMs"].get<std::int64_t>() - r["startMs"].get<std::int64_t>()) / 14'400'000);
    EXPECT_EQ(r["sources"][0]["source"], "hyperliquid");  // the last half-year
    EXPECT_EQ(r["tradeCount"], r["trades"].size());
    EXPECT_EQ(r["overall"]["trades"], r["tradeCount"]);
    // The verification share splits the period in two, and a trade must land in one part: none
    // lost, none counted twice.
    EXPECT_EQ(r["construction"]["trades"].get<int>() + r["verification"]["trades"].get<int>(),
              r["tradeCount"]);
    // The run repeats this summary next to its result, and the two copies must agree.
    EXPECT_EQ(done["verification"], r["verification"]);
    // Equity points are pairs of time and amount. The curve opens at the start with the untouched
    // capital and closes at the end of the period.
    EXPECT_EQ(r["equity"][0], json::array({r["startMs"], 2500}));
    EXPECT_EQ(r["equity"].back()[0], r["endMs"]);
    EXPECT_EQ(r["strategyType"], "systematic");

    // The library counts it for the latest version.
    const auto list = call("GET", "/api/rules/strategies").body["strategies"];
    for (const auto& s : list)
        if (s["strategyId"] == draft) {
            // One launch gives a count of 1, and the last run date is the launch time, not the
            // finishing time.
            EXPECT_EQ(s["runCount"], 1);
            EXPECT_EQ(s["lastRunAt"], run["createdAt"]);
        }
    const auto path = runs(draft) + "/" + run["runId"].get<std::string>();
    // Deletion is final: the run can no longer be read, and a second delete finds nothing.
    EXPECT_EQ(call("POST", path + "/delete", "{}").status, 200);
    EXPECT_EQ(call("GET", path).status, 404);
    EXPECT_EQ(call("POST", path + "/delete", "{}").status, 404);
}

TEST_F(RunRoutes, SameRunTwiceGivesTheSameFigures) {
    const json settings = {
        {"version", 1}, {"years", 1}, {"capital", 10000}, {"verificationPct", 33}};
    // Both are launched before either is awaited, so the figures must not depend on another run
    // being queued or under way.
    const auto a = launch(ids_[0], settings), b = launch(ids_[0], settings);
    auto first = waitDone(ids_[0], a["runId"])["result"];
    auto second = waitDone(ids_[0], b["runId"])["result"];
    // A failed run could carry a null result. Stopping here avoids comparing two nulls as equal,
    // and the erase calls below need objects.
    ASSERT_TRUE(first.is_object() && second.is_object());
    EXPECT_GT(first["tradeCount"].get<int>(), 0);
    // Timings measure elapsed time and differ between identical runs, so they are removed before
    // comparing.
    first.erase("timings");
    second.erase("timings");
    EXPECT_EQ(first, second);
}

TEST_F(RunRoutes, DiscretionaryStrategyTakesNoEntry) {
    const auto run = launch(
        ids_[3], {{"version", 1}, {"years", 0.5}, {"capital", 10000}, {"verificationPct", 0}});
    const auto done = waitDone(ids_[3], run["runId"]);
    ASSERT_EQ(done["status"], "done");
    EXPECT_EQ(done["result"]["tradeCount"], 0);
    // Conditions that call for a judgment cannot be decided by a replay. They are counted as
    // ignored and no trade is opened on them.
    EXPECT_EQ(done["result"]["judgmentsIgnored"], 2);
    EXPECT_EQ(done["result"]["strategyType"], "discretionary");
    // A verification share of 0 gives null for both the summary and its start, not a summary
    // filled with zeros.
    EXPECT_EQ(done["result"]["verification"], nullptr);
    EXPECT_EQ(done["result"]["verificationFromMs"], nullptr);
}

// Every key the interface requires of a finished run, with its type: a missing one rejects the
// whole answer there.
void expectKeys(const json& record, const std::vector<std::pair<const char*, const char*>>& keys,
                const std::string& where) {
    // A trailing question mark in the kind allows null but not absence: a nullable key must still
    // be present. The assertion comes before the lookup because operator[] on a const json
    // requires the key to exist. It leaves this helper only, so the calling test carries on.
    for (const auto& [key, kind] : keys) {
        ASSERT_TRUE(record.contains(key)) << where << "." << key;
        const auto& v = record[key];
        const std::string k = kind;
        // A kind not listed here gives false, so a misspelt one in a table fails instead of
        // passing unchecked.
        const bool ok = k == "number"    ? v.is_number()
                        : k == "number?" ? v.is_number() || v.is_null()
                        : k == "text"    ? v.is_string()
                        : k == "text?"   ? v.is_string() || v.is_null()
                        : k == "array"   ? v.is_array()
                        : k == "object"  ? v.is_object()
                        : k == "object?" ? v.is_object() || v.is_null()
                        : k == "boolean" ? v.is_boolean()
                                         : false;
        EXPECT_TRUE(ok) << where << "." << key << " is " << v.dump();
    }
}

TEST_F(RunRoutes, AFinishedRunCarriesEveryKeyTheInterfaceReads) {
    const auto run = launch(
        ids_[0], {{"version", 2}, {"years", 1}, {"capital", 10000}, {"verificationPct", 33}});
    const auto done = waitDone(ids_[0], run["runId"]);
    // The three summaries are required as objects, without null, because the 33 percent share used
    // for this launch makes both parts exist.
    expectKeys(done,
               {{"runId", "text"},
                {"version", "number"},
                {"createdAt", "number"},
                {"finishedAt", "number"},
                {"status", "text"},
                {"error", "text"},
                {"request", "object"},
                {"overall", "object"},
                {"construction", "object"},
                {"verification", "object"},
                {"description", "array"},
                {"result", "object"}},
               "run");
    const auto& r = done["result"];
    expectKeys(r, {{"startMs", "number"},
                   {"endMs", "number"},
                   {"candles", "number"},
                   {"timings", "object"},
                   {"sources", "array"},
                   {"overlap", "array"},
                   {"fundingSources", "array"},
                   {"notes", "array"},
                   {"holes", "array"},
                   {"missingCandles", "number"},
                   {"skipped", "object"},
                   {"strategyType", "text?"},
                   {"judgmentsIgnored", "number?"},
                   {"capital", "number"},
                   {"verificationFromMs", "number?"},
                   {"overall", "object"},
                   {"construction", "object?"},
                   {"verification", "object?"},
                   {"tradeCount", "number"},
                   {"trades", "array"},
                   {"equity", "array"}},
               "result");
    expectKeys(r["timings"], {{"fillMs", "number"}, {"readMs", "number"}, {"replayMs", "number"}},
               "timings");
    for (const auto& s : r["sources"])
        expectKeys(s,
                   {{"interval", "text"},
                    {"source", "text"},
                    {"fromMs", "number"},
                    {"toMs", "number"},
                    {"count", "number"}},
                   "source");
    for (const auto& s : r["fundingSources"])
        expectKeys(
            s, {{"source", "text"}, {"fromMs", "number"}, {"toMs", "number"}, {"count", "number"}},
            "fundingSource");
    for (const auto& o : r["overlap"])
        expectKeys(o, {{"interval", "text"}, {"candles", "number"}, {"medianGapPct", "number?"}},
                   "overlap");
    // The three parts share one shape. Averages, rates and risk figures may be null, while counts
    // and totals must be numbers.
    for (const char* part : {"overall", "construction", "verification"})
        expectKeys(r[part],
                   {{"startMs", "number"},
                    {"endMs", "number"},
                    {"trades", "number"},
                    {"wins", "number"},
                    {"losses", "number"},
                    {"winRatePct", "number?"},
                    {"averageWinPct", "number?"},
                    {"averageLossPct", "number?"},
                    {"averageWinR", "number?"},
                    {"averageLossR", "number?"},
                    {"expectancyR", "number?"},
                    {"totalR", "number"},
                    {"net", "number"},
                    {"returnPct", "number"},
                    {"maxDrawdownPct", "number"},
                    {"fees", "number"},
                    {"funding", "number"},
                    {"averageRiskPct", "number?"},
                    {"minRiskPct", "number?"},
                    {"maxRiskPct", "number?"}},
                   part);
    // An empty list would let the loop below pass without checking a single trade.
    ASSERT_FALSE(r["trades"].empty());
    for (const auto& t : r["trades"]) {
        expectKeys(t,
                   {{"entryId", "text"},
                    {"side", "text"},
                    {"openedAt", "number"},
                    {"entryPrice", "number"},
                    {"stop", "number"},
                    {"target", "number?"},
                    {"closedAt", "number"},
                    {"exitPrice", "number"},
                    {"exitReason", "text"},
                    {"net", "number"},
                    {"fees", "number"},
                    {"funding", "number"},
                    {"r", "number"},
                    {"returnPct", "number"},
                    {"riskPct", "number?"},
                    {"capped", "boolean"}},
                   "trade");
        EXPECT_TRUE(t["side"] == "long" || t["side"] == "short");
        // The closed list of exit reasons. A new one in the backtest has to be added here as well.
        const std::set<std::string> reasons = {"stop", "target", "exit_rule", "time", "end"};
        EXPECT_TRUE(reasons.count(t["exitReason"].get<std::string>())) << t["exitReason"];
    }
    for (const auto& point : r["equity"]) ASSERT_TRUE(point.is_array() && point.size() == 2);
}

TEST(RunStore, AFinishedRunNeverRunsAgain) {
    TempDir dir;
    // Declared after the directory that holds its file, so it is destroyed, and the database
    // closed, before the directory object.
    store::Store store(dir.path() / "tavro.db");
    const auto id = createStrategy(store, kAlice, "Essai", kNow);
    const auto run = createRun(store, id, 1, {1, 10000, 0}, kNow);
    finishRun(store, run.id, json::object(), json::object(), kNow + 1);
    // Plays a late writer: progress and failure arrive after the finish. Neither may alter the
    // row, which the final read confirms by its "done" status, empty error and absent phase.
    saveProgress(store, run.id, "Rejeu de la stratégie", 0.5, 10);
    failRun(store, run.id, "plus tard", kNow + 2);
    // An empty result tells the taker that there is nothing to run.
    EXPECT_FALSE(takeUp(store, run.id, "start").has_value());
    EXPECT_TRUE(runningRunIds(store).empty());
    // The rule is held by the database too: even a direct UPDATE that bypasses the store's
    // functions is rejected with an SQLite error.
    EXPECT_THROW(store.write([&](SQLite::Database& db) {
        db.exec("UPDATE backtest_runs SET status = 'running' WHERE id = '" + run.id + "'");
    }),
                 SQLite::Exception);
    const auto read = readRun(store, kAlice, id, run.id);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, "done");
    EXPECT_EQ(read->error, "");
    EXPECT_FALSE(read->phase.has_value());
}

// A run queued twice in one engine start (by its launch and by the start's recovery) is taken up
// once, however its takers race; the next start takes it up again.
TEST(RunStore, OneStartTakesARunUpOnce) {
    TempDir dir;
    store::Store store(dir.path() / "tavro.db");
    const auto ids = seedLibrary(store, kAlice, kNow);
    const auto run = createRun(store, ids[0], 2, {0.5, 10000, 0}, kNow);
    constexpr int kTakers = 8;
    // Holds the eight threads until the last one arrives, so that their takeUp calls start as
    // close together as possible.
    std::latch go(kTakers);
    std::atomic<int> taken = 0;
    {
        // The inner scope joins the threads before the count is read. The latch and the counter
        // are declared outside it, so they outlive the threads that use them.
        std::vector<std::jthread> takers;
        for (int i = 0; i < kTakers; ++i)
            takers.emplace_back([&] {
                go.arrive_and_wait();
                if (takeUp(store, run.id, "start A")) ++taken;
            });
    }
    EXPECT_EQ(taken, 1);
    // Another start name makes the run available again. Attempts reads 2, one for start A and one
    // for start B, so the seven refused takers added nothing.
    const auto next = takeUp(store, run.id, "start B");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->attempts, 2);
}

TEST(RunWorkers, ARunThatKeepsStoppingTheEngineIsGivenUp) {
    TempDir dir;
    store::Store store(dir.path() / "tavro.db");
    const auto ids = seedLibrary(store, kAlice, kNow);
    const auto run = createRun(store, ids[0], 2, {0.5, 10000, 0}, kNow);
    // The start name changes each time because a repeated name would be refused after its first
    // take. The loop uses up the permitted attempts without finishing the run.
    for (int start = 0; start < kMaxAttempts; ++start)
        ASSERT_TRUE(takeUp(store, run.id, "start " + std::to_string(start)));  // three crashes

    app::Options options;
    clock::ManualClock clock{kNow};
    http::Router router;
    app::ToolRegistry tools;
    app::Areas areas{options, store, clock, router, tools, {}, {}, {}, {}};
    // Installed after the attempts are used up, so the area meets the run as a new engine start
    // would: still marked running in the store.
    install(areas);
    {
        // Leaving this scope stops and joins the workers, so the final read cannot race with them.
        std::vector<std::jthread> workers;
        for (auto& w : areas.workers) workers.emplace_back(w);
        // Waits for at most 400 x 10 ms, about 4 seconds of sleeping. The result can be
        // dereferenced because the run was created above and is not deleted.
        for (int i = 0; i < 400 && readRun(store, kAlice, ids[0], run.id)->status == "running"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto read = readRun(store, kAlice, ids[0], run.id);
    EXPECT_EQ(read->status, "failed");
    // Looks for part of the message, so the rest of its wording can change without breaking the
    // test.
    EXPECT_NE(read->error.find("interrompu"), std::string::npos) << read->error;
}

}  // namespace
}  // namespace tavro::rules::runs

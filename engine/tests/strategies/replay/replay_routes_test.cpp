/*
 * Exercises the replay and explain routes of a finished backtest through HTTP-style calls, with
 * real workers computing the run. The fixture installs the library, runs and replay areas, starts
 * the workers and seeds a strategy; finishedRun then launches a run and polls until it settles.
 * The first test compares the journal with the stored result, the second edits the stored row by
 * SQL to provoke refusals, and the third checks the explanation and its log. Order matters in the
 * second test, because the edits to the row add up from one request to the next.
 */
#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "strategies/library/library_area.h"
#include "strategies/library/strategy_seed.h"
#include "strategies/replay/replay_area.h"
#include "strategies/replay/replay_journal.h"
#include "strategies/runs/runs_area.h"
#include "support/engine_fixture.h"

namespace tavro::rules::replay {
namespace {

using nlohmann::json;
using support::kAlice;

constexpr std::int64_t kNow = 1'797'800'000'000;  // December 2026

// A finished backtest and its replay, with the run workers on their threads.
class ReplayRoutes : public support::EngineFixture {
  protected:
    ReplayRoutes() : EngineFixture(kNow) {}
    // Replay reads what the other two areas produce: strategies from the library and stored runs.
    // The unqualified install is the replay area's own, found through the enclosing namespace.
    void plugIn(app::Areas& areas) override {
        rules::install(areas);
        runs::install(areas);
        install(areas);
    }
    // The base SetUp must come first, since the workers and the store are used straight after it.
    // The strategy under test is the first one seeded.
    void SetUp() override {
        EngineFixture::SetUp();
        for (auto& w : areas_->workers) threads_.emplace_back(w);
        strategy_ = seedLibrary(*store_, kAlice, kNow)[0];
    }

    std::string runPath(const std::string& runId) {
        return "/api/rules/strategies/" + strategy_ + "/runs/" + runId;
    }

    // A finished run of the seeded systematic strategy, read whole.
    json finishedRun(double verificationPct = 33) {
        const auto a = call("POST", "/api/rules/strategies/" + strategy_ + "/runs",
                            json{{"version", 1},
                                 {"years", 1},
                                 {"capital", 10000},
                                 {"verificationPct", verificationPct}}
                                .dump());
        EXPECT_EQ(a.status, 200) << a.body;
        const auto runId = a.body["runId"].get<std::string>();
        // Polls for at most 800 x 25 ms, about 20 seconds of sleeping. Whatever status is not
        // "running" ends the wait, a failure included, so callers still have to assert "done".
        for (int i = 0; i < 800; ++i) {
            const auto r = call("GET", runPath(runId));
            if (r.body.value("status", "") != "running") return r.body;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ADD_FAILURE() << "the run never finished";
        return {};
    }

    // Changes a stored run behind the routes' back. The statement must hold one placeholder, which
    // receives the run id.
    void sql(const std::string& statement, const std::string& runId) {
        store_->write([&](SQLite::Database& db) {
            SQLite::Statement q(db, statement);
            q.bind(1, runId);
            q.exec();
        });
    }

    // A jthread requests a stop and joins when destroyed. As a member of the derived fixture, this
    // vector goes before the base and the store it owns.
    std::vector<std::jthread> threads_;
    std::string strategy_;
};

TEST_F(ReplayRoutes, TheJournalIsTheStoredRunTradeForTrade) {
    const auto run = finishedRun();
    ASSERT_EQ(run["status"], "done") << run["error"];
    const auto& result = run["result"];
    const auto a = call("GET", runPath(run["runId"]) + "/replay");
    ASSERT_EQ(a.status, 200) << a.body;
    const auto& j = a.body;

    const auto& c = j["candles"];
    const auto n = c["t"].size();
    EXPECT_EQ(n, result["candles"].get<std::size_t>());
    for (const char* column : {"o", "h", "l", "c"}) EXPECT_EQ(c[column].size(), n) << column;
    EXPECT_EQ(j["drawdownPct"].size(), n);
    // Strictly increasing times also rule out duplicate candles, so a time belongs to one index at
    // most.
    for (std::size_t i = 1; i < n; ++i) ASSERT_LT(c["t"][i - 1], c["t"][i]) << i;
    EXPECT_EQ(j["overall"], result["overall"]);
    EXPECT_EQ(j["verification"], result["verification"]);
    EXPECT_EQ(j["verificationFromMs"], result["verificationFromMs"]);
    EXPECT_EQ(j["strategyType"], "systematic");

    const auto& trades = j["trades"];
    ASSERT_GT(trades.size(), 0u);
    ASSERT_EQ(trades.size(), result["tradeCount"].get<std::size_t>());
    const auto interval = j["intervalMs"].get<std::int64_t>();
    // The total is rebuilt here from the separate r values, and the small tolerance absorbs
    // rounding in the journal's own running sum.
    double cumR = 0;
    for (std::size_t k = 0; k < result["trades"].size(); ++k) {
        const auto& t = trades[k];
        // Walks the stored trade's keys, so the journal may add fields of its own, such as n or
        // win, but may not drop or alter a stored one.
        for (const auto& [key, value] : result["trades"][k].items())
            EXPECT_EQ(t[key], value) << "trade " << k + 1 << " " << key;
        EXPECT_EQ(t["n"], k + 1);
        // A trade that nets exactly zero does not count as a win.
        EXPECT_EQ(t["win"], t["net"].get<double>() > 0);
        cumR += t["r"].get<double>();
        EXPECT_NEAR(t["cumR"].get<double>(), cumR, 1e-5);
        // The indexes name the candles the times fall in.
        const auto entry = t["entryIndex"].get<std::size_t>();
        const auto exit = t["exitIndex"].get<std::size_t>();
        // These two assertions stop the test before a bad index is used to look up a candle below.
        ASSERT_LE(entry, exit);
        ASSERT_LT(exit, n);
        // The opening time must lie in the half-open span of its candle. With an interval of
        // 3,600,000 and a candle at 7,200,000, times from 7,200,000 to 10,799,999 pass and
        // 10,800,000 belongs to the next one.
        EXPECT_LE(c["t"][entry].get<std::int64_t>(), t["openedAt"].get<std::int64_t>());
        EXPECT_GT(c["t"][entry].get<std::int64_t>() + interval, t["openedAt"].get<std::int64_t>());
        // The signal comes from an earlier candle than the entry, never the same one. The
        // comparison is signed, so a negative index would not wrap into a huge number.
        EXPECT_LT(t["signalIndex"].get<std::int64_t>(), static_cast<std::int64_t>(entry));
        ASSERT_FALSE(t["conditions"].empty());
        for (const auto& cond : t["conditions"]) {
            EXPECT_EQ(cond["kind"], "mechanical");
            EXPECT_EQ(cond["holds"], true) << cond.dump();  // they opened the trade
            EXPECT_TRUE(cond["rule"].get<std::string>().starts_with("Condition "));
            EXPECT_FALSE(cond["left"]["label"].get<std::string>().empty());
        }
        // Checked one way: a trade with a target must also have the target it had at entry, while
        // one without a target is left alone.
        if (t["target"].is_number()) {
            EXPECT_TRUE(t["targetAtEntry"].is_number());
        }
    }
}

TEST_F(ReplayRoutes, RefusesARunThatWouldNotReplayTheSame) {
    const auto run = finishedRun(0);
    ASSERT_EQ(run["status"], "done") << run["error"];
    const auto runId = run["runId"].get<std::string>();
    const auto replay = runPath(runId) + "/replay";

    // The digest no longer matches what a replay gives, so the route answers with a conflict that
    // points at the result.
    sql("UPDATE backtest_runs SET result_digest = 'autre' WHERE id = ?", runId);
    auto a = call("GET", replay);
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(a.body["error"], kNotIdentical);
    EXPECT_EQ(a.body["issues"][0]["path"], "result");

    // A run finished before digests were kept is checked against its stored result.
    sql("UPDATE backtest_runs SET result_digest = NULL, engine_version = NULL WHERE id = ?", runId);
    EXPECT_EQ(call("GET", replay).status, 200);

    // The digest is still NULL from the previous step, so this conflict can come from the engine
    // version alone.
    sql("UPDATE backtest_runs SET engine_version = 'backtest-0' WHERE id = ?", runId);
    a = call("GET", replay);
    EXPECT_EQ(a.status, 409);
    EXPECT_EQ(a.body["issues"][0]["path"], "engineVersion");
    // Clears the version again, otherwise its conflict would hide the refusal tested next.
    sql("UPDATE backtest_runs SET engine_version = NULL WHERE id = ?", runId);

    // Rewrites one number inside the stored JSON. The answer is 422 and not 409: the candle count
    // is refused as such, not reported as a difference between results.
    sql("UPDATE backtest_runs SET result = json_set(result, '$.candles', 250001) WHERE id = ?",
        runId);
    EXPECT_EQ(call("GET", replay).status, 422);

    // The row still carries the candle count that earns its owner a 422, so a 404 here shows that
    // ownership is checked before the run's content.
    EXPECT_EQ(call("GET", replay, "", "bob").status, 404);
    EXPECT_EQ(call("GET", runPath("bt_0123456789abcdef") + "/replay").status, 404);
}

TEST_F(ReplayRoutes, ExplainsATradeFromItsFiguresAndLogsTheCall) {
    const auto run = finishedRun();
    ASSERT_EQ(run["status"], "done") << run["error"];
    const auto explain = runPath(run["runId"]) + "/replay/explain";
    const auto count = run["result"]["tradeCount"].get<int>();
    ASSERT_GT(count, 0);

    // In turn: below the first trade, a fraction, a number sent as text, a missing key, an unknown
    // extra key, and one past the last trade. Trades count from 1, so with 12 trades 12 is
    // accepted and 13 is refused.
    for (const auto& body :
         {json{{"trade", 0}}, json{{"trade", 1.5}}, json{{"trade", "1"}}, json::object(),
          json{{"trade", 1}, {"x", 1}}, json{{"trade", count + 1}}})
        EXPECT_EQ(call("POST", explain, body.dump()).status, 422) << body.dump();

    const auto a = call("POST", explain, R"({"trade":1})");
    ASSERT_EQ(a.status, 200) << a.body;
    const auto text = a.body["text"].get<std::string>();
    EXPECT_TRUE(text.starts_with("Trade n° 1 de « ")) << text;
    EXPECT_NE(text.find("UTC"), std::string::npos);
    EXPECT_EQ(a.body["costUsd"], 0);
    EXPECT_FALSE(a.body["model"].get<std::string>().empty());
    // The same trade gives the same text: it comes from its figures alone.
    EXPECT_EQ(call("POST", explain, R"({"trade":1})").body["text"], text);

    // Two rows are expected, one for each successful call above; the refused bodies leave none.
    // Taking the largest cost and the smallest token count makes the two figures hold for both
    // rows.
    const auto logged = store_->read([](SQLite::Database& db) {
        SQLite::Statement q(db,
                            "SELECT COUNT(*), MAX(cost_micro_usd), MIN(output_tokens) FROM "
                            "ai_calls WHERE service = 'rules.replay' AND task = 'explain-trade'");
        q.executeStep();
        return std::tuple{q.getColumn(0).getInt(), q.getColumn(1).getInt64(),
                          q.getColumn(2).getInt64()};
    });
    EXPECT_EQ(std::get<0>(logged), 2);
    EXPECT_EQ(std::get<1>(logged), 0);
    EXPECT_GT(std::get<2>(logged), 0);
}

}  // namespace
}  // namespace tavro::rules::replay

/*
 * Drives ghost runs, which replay a copy of a wallet's trades, first through the HTTP routes and
 * then straight through the replay. The fixture installs the traders area on a clock set to kNow
 * and keeps pointers to the trader service and to the queue. A launch only queues a run; a test
 * then calls runOne itself and reads the outcome back by id, so a result exists only after that
 * call. The last test skips routes and queue: it builds jobs from a wallet universe, feeds the
 * price tapes in by hand and compares the copy with its ideal.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/engine_fixture.h"
#include "market/market_directory.h"
#include "traders/ghost/ghost_job.h"
#include "traders/ghost/ghost_tape.h"
#include "traders/trader_service.h"
#include "traders/traders_area.h"

namespace tavro::traders::ghost {
namespace {

using nlohmann::json;

constexpr std::int64_t kNow = 1'797'800'000'000;  // 2026-12-21

class GhostRoutes : public support::EngineFixture {
  protected:
    GhostRoutes() : EngineFixture(kNow) {}
    void plugIn(app::Areas& areas) override {
        // Set before install so that whatever install builds can already see it; the final 1
        // replaces a value already in the environment.
        setenv("TAVRO_TRADER_UNIVERSE", "120", 1);
        traders::install(areas);
        service_ = static_cast<const TraderService*>(areas.owned.front().get());
        // The owned pointers carry no type, so both casts rest on the order in which install adds
        // its objects: the trader service first, the queue last. Each pass overwrites queue_, so
        // the last entry wins. An object added after the queue would be taken for it.
        for (const auto& o : areas.owned) queue_ = static_cast<GhostQueue*>(const_cast<void*>(o.get()));
    }
    // An active wallet of the universe, with a readable history over the last months.
    std::string activeWallet() const {
        // Takes the first wallet that is readable, trades more than twice a day, has at least two
        // coins and began over 200 days before kNow, so that a 90-day run lies well inside its
        // history. Without a match the address is empty, which a caller has to check before
        // launching.
        for (int i = 0; i < service_->universe().size(); ++i) {
            const auto& w = service_->universe().style(i);
            if (!w.unreadable && w.tradesPerDay > 2 && w.firstActivityMs < kNow - 200 * kDayMs &&
                w.coins.size() >= 2)
                return w.address;
        }
        return {};
    }
    std::string launch(const std::string& address, int period = 90) {
        const json body = {{"address", address},       {"periodDays", period}, {"capital", 1000},
                           {"sizing", "proportional"}, {"fixedNotional", 100}, {"maxLeverage", 5},
                           {"delayS", 2},              {"slippageBps", 5},     {"excludedCoins", json::array()},
                           {"stopLossPct", nullptr}};
        auto a = call("POST", "/api/copy/ghost/runs", body.dump());
        // EXPECT rather than ASSERT, since ASSERT returns without a value and so does not compile
        // in a function that returns a string.
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body["run"]["id"].get<std::string>();
    }
    json run(const std::string& id) { return call("GET", "/api/copy/ghost/runs/" + id).body["run"]; }

    const TraderService* service_ = nullptr;
    GhostQueue* queue_ = nullptr;
};

TEST_F(GhostRoutes, LaunchRunReadAndChart) {
    const auto address = activeWallet();
    ASSERT_FALSE(address.empty());
    const auto id = launch(address);
    EXPECT_EQ(id.size(), 12u);
    auto r = run(id);
    // Nothing runs in the background here: the run stays queued, with a null result, until runOne
    // is called below.
    EXPECT_EQ(r["state"], "queued");
    EXPECT_TRUE(r["result"].is_null());
    // A run waiting or running is not deleted.
    EXPECT_EQ(call("POST", "/api/copy/ghost/runs/" + id + "/delete", "{}").status, 409);

    // An empty braces argument is a stop token without a source, so this run can never be asked to
    // stop and goes to its end.
    ASSERT_TRUE(queue_->runOne({}));
    r = run(id);
    ASSERT_EQ(r["state"], "done") << r.dump();
    const auto& result = r["result"];
    EXPECT_EQ(r["review"]["state"], "ok");
    EXPECT_EQ(r["review"]["model"], "tavro-sim-1");
    EXPECT_GT(result["history"]["fills"].get<int>(), 0);
    // The returns are fractions and the gap parts are points, hence the division by 100. With a
    // trader at 0.12 and settings that cost 3 points, the copy may reach 0.12 − 0.03 = 0.09 at
    // most; what is missing below that is the execution part, which must not be positive.
    EXPECT_LE(result["copy"]["returnPct"].get<double>(),
              result["trader"]["returnPct"].get<double>() + result["gapParts"]["settingsPts"].get<double>() / 100 + 1e-12);
    EXPECT_LE(result["gapParts"]["executionPts"].get<double>(), 0);

    auto list = call("GET", "/api/copy/ghost/runs?address=" + address);
    ASSERT_EQ(list.body["runs"].size(), 1u);
    EXPECT_FALSE(list.body["runs"][0]["copyReturnPct"].is_null());
    // Runs belong to the user who launched them. For another user the list is empty and the id
    // answers 404, just as an id that does not exist.
    EXPECT_EQ(call("GET", "/api/copy/ghost/runs", "", "bob").body["runs"].size(), 0u);
    EXPECT_EQ(call("GET", "/api/copy/ghost/runs/" + id, "", "bob").status, 404);

    const auto coin = result["history"]["markets"][0].get<std::string>();
    auto chart = call("GET", "/api/copy/ghost/runs/" + id + "/chart?coin=" + coin);
    ASSERT_EQ(chart.status, 200) << chart.body;
    EXPECT_EQ(chart.body["interval"], "1h");
    // Candles come as parallel arrays, one per field, so times and closes must have the same
    // length to be paired by index.
    EXPECT_EQ(chart.body["candles"]["t"].size(), chart.body["candles"]["c"].size());
    EXPECT_GT(chart.body["traderTrades"].size(), 0u);
    // Only the run's own markets: another market, or a text that would break a query, is refused.
    for (const char* other : {"ETH%26x%3D1", "BTC%2B1", "DOGE%20", "xyz%3AGOLD"}) {
        // The texts are percent-encoded so that the odd characters stay inside the coin value; a
        // raw & would begin another query parameter and the route would see plain ETH.
        EXPECT_EQ(call("GET", "/api/copy/ghost/runs/" + id + "/chart?coin=" + other).status, 422) << other;
    }
    // The same call that gave 409 while the run was queued succeeds once it is done.
    EXPECT_EQ(call("POST", "/api/copy/ghost/runs/" + id + "/delete", "{}").status, 200);
    EXPECT_EQ(call("GET", "/api/copy/ghost/runs/" + id).status, 404);
}

TEST_F(GhostRoutes, RefusesBadSettingsAndIds) {
    const json bad = {{"address", "0x12"}, {"periodDays", 180}};
    auto a = call("POST", "/api/copy/ghost/runs", bad.dump());
    // This body also lacks most settings, yet the error is the one about the address: a malformed
    // address decides the message.
    EXPECT_EQ(a.status, 422);
    EXPECT_EQ(a.body["error"], "Adresse de wallet invalide.");
    const json body = {{"address", std::string("0x") + std::string(40, 'A')}, {"periodDays", 45},
                       {"capital", 50}, {"sizing", "fixed"}, {"fixedNotional", 5}, {"maxLeverage", 60},
                       {"delayS", 2}, {"slippageBps", 5}, {"excludedCoins", json::array()}, {"stopLossPct", 0}};
    a = call("POST", "/api/copy/ghost/runs", body.dump());
    ASSERT_EQ(a.status, 422);
    std::set<std::string> paths;
    for (const auto& i : a.body["issues"]) paths.insert(i["path"]);
    // Several faults are reported together, not just the first. The address in capitals, the delay
    // and the slippage are not among them, and a stop of 0 is refused where null is accepted. The
    // set makes the order of the issues irrelevant.
    EXPECT_EQ(paths, (std::set<std::string>{"periodDays", "capital", "fixedNotional", "maxLeverage", "stopLossPct"}));
    json many = json::array();
    for (int i = 0; i < 51; ++i) many.push_back("C" + std::to_string(i));
    auto tooMany = body;
    // Mends the five refused fields and keeps the others, so the 51 excluded coins are the one
    // fault left and must be the first issue.
    tooMany.update({{"periodDays", 30}, {"capital", 1000}, {"fixedNotional", 100}, {"maxLeverage", 5},
                    {"stopLossPct", nullptr}, {"excludedCoins", many}});
    a = call("POST", "/api/copy/ghost/runs", tooMany.dump());
    EXPECT_EQ(a.status, 422);
    EXPECT_EQ(a.body["issues"][0]["path"], "excludedCoins");
    EXPECT_EQ(call("GET", "/api/copy/ghost/runs/ABCDEF123456").status, 404);
    // Well formed but unknown, while the id above has capitals: both give the same 404.
    EXPECT_EQ(call("GET", "/api/copy/ghost/runs/0123456789ab").status, 404);
    EXPECT_EQ(call("GET", "/api/copy/ghost/runs?address=0xzz").status, 422);
}

TEST_F(GhostRoutes, AWalletWithoutHistoryFailsWithItsUntenablePeriods) {
    const auto id = launch("0x" + std::string(40, '7'), 365);
    // runOne returns true although the run fails: true says that a run was taken, and the failure
    // is kept in the run's state.
    ASSERT_TRUE(queue_->runOne({}));
    const auto r = run(id);
    EXPECT_EQ(r["state"], "failed");
    auto list = call("GET", "/api/copy/ghost/runs");
    EXPECT_EQ(list.body["runs"][0]["impossible"].size(), 4u);
}

TEST_F(GhostRoutes, ARunStoppedMidwayIsTakenUpAgainToTheSameResult) {
    const auto address = activeWallet();
    const auto reference = launch(address, 365);
    ASSERT_TRUE(queue_->runOne({}));
    // The uninterrupted run gives the reference that the resumed one must equal.
    const auto expected = run(reference);
    ASSERT_EQ(expected["state"], "done");

    const auto id = launch(address, 365);
    {
        std::stop_source stop;
        std::jthread worker([&] {
            try {
                // Stopping leaves runOne as a GhostStopped exception. It has to be caught inside
                // the thread, since an exception that escapes a thread's function ends the
                // process.
                queue_->runOne(stop.get_token());
            } catch (const GhostStopped&) {
            }
        });
        // Stopped as the engine would be, once the candles are being read.
        for (int i = 0; i < 5000 && run(id)["phase"] != kPhaseCandles && run(id)["state"] != "done"; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // The polling above gives up after 5000 rounds of at least 200 µs, so about a second or
        // more. The worker ignores the jthread's own token, so without this request the join at
        // the closing brace would wait for the whole run.
        stop.request_stop();
    }
    auto left = run(id);
    // The worker has been joined by now, so the state no longer moves. A stopped run stays
    // "running", which is how the next runOne finds it again.
    ASSERT_EQ(left["state"], "running") << "the run ended before it could be stopped";
    // The next start takes it up from the start and reaches the very same result.
    ASSERT_TRUE(queue_->runOne({}));
    const auto done = run(id);
    ASSERT_EQ(done["state"], "done");
    // Compares the whole JSON, so an id or a time of reading put inside the result would break
    // this.
    EXPECT_EQ(done["result"], expected["result"]);
}

}  // namespace
}  // namespace tavro::traders::ghost

namespace tavro::traders::ghost {
namespace {

// On every wallet's own history, the copy never beats its ideal copy: the delay, the slippage
// and the market's fees only ever cost, and the stop is off.
TEST(GhostIdeal, TheCopyNeverBeatsItsIdealCopy) {
    const TraderUniverse u(60);
    int checked = 0;
    for (int i = 0; i < u.size() && checked < 8; ++i) {
        GhostJob job;
        job.address = u.style(i).address;
        job.createdAt = kNow;
        job.settings.periodDays = 90;
        job.settings.capital = 1'000'000;
        job.settings.maxLeverage = 50;
        auto h = readWallet(u, job);
        // Wallets that cannot be replayed are passed over and do not count towards the eight.
        if (!h.failure.empty()) continue;
        // One tape per coin, read once for the whole window however many trades share it.
        for (const auto& t : h.input.trades)
            if (!h.input.tapes.contains(t.coin))
                h.input.tapes[t.coin] = readTape(*market::findMarket(t.coin), h.input.startMs, h.input.endMs);
        const auto out = replay(h.input);
        EXPECT_LE(out.copy.returnPct(1'000'000), out.ideal.returnPct(1'000'000) + 1e-12) << job.address;
        // Every copied fill is at the trader's price or worse for the copy.
        for (std::size_t k = 0; k < h.input.trades.size(); ++k) {
            const auto& t = h.input.trades[k];
            // Legs run parallel to the trades: legs[k] is the copy of trades[k], copied or not.
            const auto& leg = out.copy.legs[k];
            if (!leg.copied || leg.takenOver) continue;
            // The sign makes one test serve both sides. A short opened at 100 and copied at 99.9
            // gives (99.9 − 100) × −1 = 0.1, worse for the copy and so accepted.
            EXPECT_GE((leg.entry - t.openPrice) * (t.isLong ? 1 : -1), 0) << job.address << " #" << k;
            // Exits are compared only when the copy closed because the trader did, 2000 ms later;
            // a liquidation or another closing time has no matching trader price.
            if (leg.closed && !leg.liquidated && leg.closeAt == t.closeMs + 2000) {
                EXPECT_GE((t.closePrice - leg.exit) * (t.isLong ? 1 : -1), 0) << job.address << " #" << k;
            }
        }
        // Marked hour by hour, the trader never loses more than its margin allows.
        EXPECT_LE(out.trader.maxDrawdownPct, 1) << job.address;
        ++checked;
    }
    // Without this the test would pass even if each wallet had been skipped.
    EXPECT_EQ(checked, 8);
}

}  // namespace
}  // namespace tavro::traders::ghost

/*
 * Runs strategies live against the simulator with a clock the tests move by hand, and compares
 * what the runner does with what its rules demand. A run starts through the HTTP route from a
 * locked version; after that nothing happens until the clock is advanced and `tick` is called.
 * State is read back through the routes, or from a second `LiveService` on the same store where a
 * restart is played out. The tests cover agreement with the backtest, armed entries, restarts, the
 * ways of stopping, the conditions for starting and the journal drafts.
 */
#include <gtest/gtest.h>

#include <set>

#include "execution/execution_area.h"
#include "execution/execution_service.h"
#include "journal/journal_area.h"
#include "market/market_directory.h"
#include "rules/backtest/backtester.h"
#include "rules/backtest/warmup.h"
#include "strategies/library/library_area.h"
#include "strategies/library/strategy_store.h"
#include "strategies/live/live_area.h"
#include "strategies/live/live_service.h"
#include "strategies/runs/candle_history.h"
#include "support/engine_fixture.h"

namespace tavro::live {
namespace {

using nlohmann::json;
using support::kAlice;

constexpr std::int64_t kDay = 86'400'000;
constexpr std::int64_t kStart = 1'797'811'200'000;  // 2026-12-21 00:00 UTC
// Five minutes in milliseconds, the candle length of the crossing rules.
constexpr std::int64_t kFive = 300'000;

// A crossing in, a crossing out or twelve candles: every exit is decided at a close, so live and
// backtest meet at the same candles; the stop is far enough never to be touched on these days.
json crossingRules(const std::string& name = "Croisement") {
    // The name is spliced into the JSON text as it is, so it must not contain a quote or a
    // backslash.
    return json::parse(R"({
      "name": ")" + name + R"(", "market": "BTC", "timeframe": "5m",
      "sizing": { "riskPct": 1, "maxLeverage": 3 },
      "entries": [{
        "id": "E1", "side": "long",
        "when": [{ "left": { "candle": "close" }, "op": "crosses_above", "right": { "indicator": "sma", "period": 20 } }],
        "stop": { "kind": "percent", "percent": 20 },
        "exitWhen": [{ "left": { "candle": "close" }, "op": "crosses_below", "right": { "indicator": "sma", "period": 20 } }],
        "maxCandles": 12
      }]})");
}

// Armed at a rising close, sent when the mid reaches that candle's high before the next close.
json triggerRules() {
    // On 15-minute candles, so a clock moved by the minute reads the mid several times between two
    // closes. A position lasts two candles at most, which leaves room for several trades in six
    // hours.
    return json::parse(R"({
      "name": "Cassure", "market": "BTC", "timeframe": "15m",
      "sizing": { "riskPct": 1 },
      "entries": [{
        "id": "T1", "side": "long",
        "when": [{ "left": { "candle": "close" }, "op": ">", "right": { "candle": "open" } }],
        "trigger": { "direction": "above", "level": { "candle": "high" } },
        "stop": { "kind": "percent", "percent": 20 },
        "maxCandles": 2
      }]})");
}

class LiveRunner : public support::EngineFixture {
  protected:
    LiveRunner() : EngineFixture(kStart) { options_.dataDir = dir_.path(); }
    // The live area must stay last: `service` takes the last object in `areas_->owned` and treats
    // it as the `LiveService`.
    void plugIn(app::Areas& areas) override {
        rules::install(areas);
        execution::install(areas);
        journal::install(areas);
        live::install(areas);
    }
    void SetUp() override {
        EngineFixture::SetUp();
        // Orders need a connected account, and limits wide enough that a refusal by the risk
        // checks does not disturb the trades being tested. A stop loss is required, and both sets
        // of rules define one.
        ASSERT_EQ(call("POST", "/api/execution/connectors/simulator/connect", "{}").status, 200);
        ASSERT_EQ(call("PUT", "/api/execution/limits",
                       json{{"maxDailyLoss", "100000"}, {"maxOpenPositions", 20}, {"maxLeverage", 10},
                            {"maxOrderNotional", "1000000"}, {"maxOrdersPerMinute", 60},
                            {"requireStopLoss", true}, {"allowedMarkets", {"BTC", "ETH"}}}
                           .dump())
                      .status,
                  200);
    }
    // A locked version of these rules, as the library keeps it: id and fingerprint.
    std::pair<std::string, std::string> locked(const json& r) {
        // Each call creates a new strategy, so the version saved is 1 even when the rules were
        // used before.
        const auto id = rules::createStrategy(*store_, kAlice, r["name"], clock_.nowMs());
        EXPECT_EQ(rules::saveVersion(*store_, kAlice, id, r, "", true, clock_.nowMs()), 1);
        return {id, rules::readStrategy(*store_, kAlice, id, 1)->shown->fingerprint};
    }
    // Starts a run on a strategy of its own and returns the run as the route answers it. The
    // capital is a text, since the route refuses a JSON number.
    json start(const json& r, const std::string& capital = "1000") {
        const auto [id, fingerprint] = locked(r);
        const auto a = call("POST", "/api/live/strategies/start",
                            json{{"strategyId", id}, {"version", 1}, {"fingerprint", fingerprint},
                                 {"strategy", r}, {"settings", {{"capital", capital}}}}
                                .dump());
        EXPECT_EQ(a.status, 200) << a.body;
        return a.body;
    }
    // `owned` holds untyped pointers, so nothing checks this cast: it is right only while the live
    // area is the last to add an object there.
    LiveService& service() { return *static_cast<LiveService*>(const_cast<void*>(areas_->owned.back().get())); }
    // The clock moved minute by minute, the loop run at each.
    void runUntil(std::int64_t endMs, std::int64_t stepMs = 60'000) {
        // The clock moves before the tick, so the starting instant is not ticked, and the end may
        // be passed by up to one step. A close is decided at the first tick after its delay, so
        // the step also sets how late the decision comes.
        while (clock_.nowMs() < endMs) {
            clock_.advance(stepMs);
            service().tick();
        }
    }
    json run(const std::string& id) { return call("GET", "/api/live/strategies/" + id).body; }
};

TEST_F(LiveRunner, TakesTheBacktestsTradesAtTheSameCandles) {
    const auto started = start(crossingRules());
    ASSERT_EQ(started["status"], "running");
    EXPECT_EQ(started["accountLabel"], "Simulateur ZivaV, compte fictif");
    EXPECT_EQ(started["settings"]["account"], "simulator");
    // Steps as long as the decision delay land exactly on each close plus the delay, where the
    // live price can equal the backtest's. The end includes the delay so that the midnight close
    // is decided too.
    runUntil(kStart + kDay + kDecisionDelayMs, kDecisionDelayMs);
    const auto live = run(started["id"]);
    const auto lastClose = live["lastCloseMs"].get<std::int64_t>();
    EXPECT_EQ(lastClose, kStart + kDay);
    // A day of five-minute candles: 86,400,000 / 300,000 = 288 closes, the one at midnight
    // included.
    EXPECT_EQ(live["counts"]["closes"], kDay / kFive);
    EXPECT_EQ(live["counts"]["missed"], 0);

    // The backtest of the same rules over the closes decided live.
    const auto rules = crossingRules();
    const auto* btc = market::findMarket("BTC");
    // Goes back by the warm-up the indicators need, then rounds down to a candle boundary through
    // the integer division.
    const auto from = (kStart - rules::backtest::warmupMs(rules)) / kFive * kFive;
    auto history = rules::runs::readHistory(*btc, "5m", kFive, from, kStart, lastClose, {});
    rules::backtest::BacktestSettings settings;
    // The same capital as the default in `start`, and the same first and last instants as the live
    // run.
    settings.capital = 1000;
    settings.startMs = kStart;
    settings.endMs = lastClose;
    settings.priceDecimals = btc->priceDecimals;
    const auto outcome = rules::backtest::backtest(rules, history.bars, history.funding, settings);
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string, double>> expected, taken;
    // Trades closed only because the data ran out are left aside: the live run still holds that
    // position and has no trade for it.
    for (const auto& t : outcome.trades)
        if (t.exitReason != rules::backtest::ExitReason::end)
            expected.emplace_back(t.openedAt, t.closedAt, rules::backtest::exitReasonText(t.exitReason), t.entryPrice);
    for (const auto& t : live["trades"])
        taken.emplace_back(t["openedAt"], t["closedAt"], t["exitReason"] == "exit_rule" ? "exit_rule" : t["exitReason"].get<std::string>(),
                           t["entryPrice"].get<double>());
    // Without this floor, two empty or nearly empty lists would agree and prove nothing.
    ASSERT_GE(expected.size(), 3u) << "a day with too few trades to say anything";
    // The live exit reasons use the live words; the backtest writes the same ones.
    ASSERT_EQ(taken.size(), expected.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
        // Opening and closing times must match to the millisecond, trade by trade and in the same
        // order.
        EXPECT_EQ(std::get<0>(taken[i]), std::get<0>(expected[i])) << i;
        EXPECT_EQ(std::get<1>(taken[i]), std::get<1>(expected[i])) << i;
        // The mid at close + 5 s is the next candle's open: no slippage on this market.
        EXPECT_DOUBLE_EQ(std::get<3>(taken[i]), std::get<3>(expected[i])) << i;
    }
    const auto compared = call("GET", "/api/live/strategies/" + live["id"].get<std::string>() + "/compare").body;
    // When pairs exist, the one live entry allowed to have no counterpart is the position still
    // open: 1 if one is held, otherwise 0. Without pairs this line compares a value with itself,
    // and the check on the number of pairs below fails instead.
    EXPECT_EQ(compared["onlyLive"].size(), compared["pairs"].empty() ? compared["onlyLive"].size() : (live["position"].is_object() ? 1u : 0u));
    EXPECT_TRUE(compared["onlyBacktest"].empty()) << compared.dump();
    EXPECT_GE(compared["pairs"].size(), expected.size());

    // Events come in rising `seq`, newest first, paged by `before`.
    const auto page = call("GET", "/api/live/strategies/" + live["id"].get<std::string>() + "/events?limit=3").body;
    ASSERT_EQ(page["events"].size(), 3u);
    EXPECT_GT(page["events"][0]["seq"], page["events"][1]["seq"]);
    // `next` is passed back as `before`, which excludes it: after a page whose `next` is 40, the
    // first older event is 39.
    const auto older = call("GET", "/api/live/strategies/" + live["id"].get<std::string>() +
                                       "/events?limit=3&before=" + std::to_string(page["next"].get<int>())).body;
    EXPECT_EQ(older["events"][0]["seq"].get<int>(), page["next"].get<int>() - 1);
}

TEST_F(LiveRunner, AnArmedEntryFiresWhenTheMidReachesItsLevelInsideTheCandle) {
    const auto started = start(triggerRules());
    // Six hours, or 24 candles, ticked every minute so that the mid is read inside each candle and
    // not only at its close.
    runUntil(kStart + kDay / 4);
    const auto live = run(started["id"]);
    ASSERT_GT(live["counts"]["armed"].get<int>(), 0);
    ASSERT_GT(live["counts"]["touches"].get<int>(), 0) << "no level reached in six hours";
    // Only an armed entry can be touched, and some expire without the price reaching their level.
    EXPECT_LE(live["counts"]["touches"], live["counts"]["armed"]);
    bool seen = false;
    for (const auto& t : live["trades"]) {
        ASSERT_TRUE(t.contains("triggerLevel"));
        // The mid is read once a minute and may already be past the level, so the price paid is at
        // or above it for a long. The reference stays the level itself.
        EXPECT_GE(t["entryPrice"].get<double>(), t["triggerLevel"].get<double>());
        EXPECT_EQ(t["referenceEntry"], t["triggerLevel"]);
        seen = true;
    }
    // The checks above sit in a loop, which would pass on an empty list of trades.
    EXPECT_TRUE(seen);
    // The touch event carries the level, the mid and when it was read, before the next close.
    bool touched = false;
    const auto all = call("GET", "/api/live/strategies/" + live["id"].get<std::string>() + "/events?limit=500").body;
    for (const auto& e : all["events"])
        if (e.contains("trigger") && e["action"] == "entry") {
            touched = true;
            // 900,000 ms is one 15-minute candle. The quote must fall from the close that armed
            // the entry up to, but not including, the next one.
            EXPECT_LT(e["trigger"]["quoteMs"].get<std::int64_t>(), e["closeMs"].get<std::int64_t>() + 900'000);
            EXPECT_GE(e["trigger"]["quoteMs"].get<std::int64_t>(), e["closeMs"].get<std::int64_t>());
        }
    EXPECT_TRUE(touched);
}

TEST_F(LiveRunner, ARestartMidPositionResumesAndCountsTheClosesItSlept) {
    const auto started = start(crossingRules());
    const auto id = started["id"].get<std::string>();
    // Until it holds a position.
    while (!run(id)["position"].is_object() && clock_.nowMs() < kStart + kDay) runUntil(clock_.nowMs() + kFive);
    const auto before = run(id);
    // The rest of the test has no meaning without a position, so it ends here if the day brought
    // none.
    ASSERT_TRUE(before["position"].is_object());
    // The engine is down for its next three closes and two minutes past the third one's decision
    // (beyond its grace), then starts again on the same store.
    const auto next = before["nextCloseMs"].get<std::int64_t>();
    // The closes slept through are `next`, +5 and +10 minutes. The clock is set two minutes after
    // the third one's decision time, about 12 minutes past `next`, so the fourth at +15 is not yet
    // due and exactly three count as missed.
    clock_.set(next + 2 * kFive + kDecisionDelayMs + 2 * 60'000);
    // A second service on the same store plays the restarted engine. It knows only what was saved,
    // and from here on the first one is no longer ticked.
    LiveService again(*store_, clock_, *areas_->execution);
    again.resumeAll();
    // Read from the new service directly, not through the routes, which were installed with the
    // first one.
    auto resumed = again.read(kAlice, id);
    EXPECT_EQ(resumed["status"], "running");
    EXPECT_EQ(resumed["counts"]["missed"], 3);
    EXPECT_EQ(resumed["position"]["entryId"], before["position"]["entryId"]);
    EXPECT_EQ(resumed["position"]["openedAt"], before["position"]["openedAt"]);
    EXPECT_EQ(resumed["events"][0]["kind"], "resume");
    // It decides the closes after, and the position ends by its rules.
    const auto closes = resumed["counts"]["closes"].get<int>();
    // Up to 144 one-minute steps, well over the hour that twelve five-minute candles allow a
    // position, and the loop ends as soon as it is closed.
    for (int i = 0; i < 12 * 12 && again.read(kAlice, id)["position"].is_object(); ++i) {
        clock_.advance(60'000);
        again.tick();
    }
    resumed = again.read(kAlice, id);
    EXPECT_GT(resumed["counts"]["closes"].get<int>(), closes);
    EXPECT_TRUE(resumed["position"].is_null());
    // The trade that closes carries the entry id from before the restart, so it is the same
    // position and not a new one.
    EXPECT_EQ(resumed["trades"].back()["entryId"], before["position"]["entryId"]);
}

TEST_F(LiveRunner, AResumeWithinAClosesGraceStillDecidesIt) {
    const auto id = start(crossingRules())["id"].get<std::string>();
    // Stops right after the first close has been decided, which the count of 1 confirms.
    runUntil(kStart + kFive + kDecisionDelayMs, kDecisionDelayMs);
    const auto before = run(id);
    ASSERT_EQ(before["counts"]["closes"], 1);
    const auto next = before["nextCloseMs"].get<std::int64_t>();
    // Back 30 s after the next close's decision time: within its grace.
    clock_.set(next + kDecisionDelayMs + 30'000);
    LiveService again(*store_, clock_, *areas_->execution);
    again.resumeAll();
    // Resuming and ticking together must decide this close once: 2 in all, none missed.
    again.tick();
    const auto after = again.read(kAlice, id);
    EXPECT_EQ(after["counts"]["missed"], 0);
    EXPECT_EQ(after["counts"]["closes"], 2);
    EXPECT_EQ(after["lastCloseMs"], next);
}

TEST_F(LiveRunner, StopAllStopsWhatItCanAndTheNextStepFinishesTheRest) {
    const auto holding = start(crossingRules("Tient"));
    const auto holdingId = holding["id"].get<std::string>();
    while (!run(holdingId)["position"].is_object() && clock_.nowMs() < kStart + kDay) runUntil(clock_.nowMs() + kFive);
    ASSERT_TRUE(run(holdingId)["position"].is_object());
    // Started after the waiting loop and not ticked before the stop, so this run cannot hold a
    // position.
    const auto flat = start(crossingRules("A plat"));
    // Unplugged, the simulator closes nothing: the run holding a position stays until it can.
    ASSERT_EQ(call("POST", "/api/execution/connectors/simulator/disconnect", "{}").status, 200);
    const auto after = call("POST", "/api/live/strategies/stop-all", "{}").body;
    // The answer sorts the runs: `running` has those still waiting to close a position, `runs`
    // those that ended at once.
    ASSERT_EQ(after["running"].size(), 1u);
    EXPECT_EQ(after["running"][0]["id"], holdingId);
    EXPECT_TRUE(after["running"][0]["stopAsked"].get<bool>());
    ASSERT_EQ(after["runs"].size(), 1u);
    EXPECT_EQ(after["runs"][0]["id"], flat["id"]);
    EXPECT_EQ(after["runs"][0]["stop"]["kind"], "stop_all");
    // Failed closes are tried again a few seconds apart, and told once.
    for (int i = 0; i < 8; ++i) {
        clock_.advance(1000);
        service().tick();
    }
    EXPECT_EQ(run(holdingId)["status"], "running");
    int failedExits = 0;
    const auto journal = call("GET", "/api/live/strategies/" + holdingId + "/events?limit=500").body;
    // `value` gives an empty text for events without an action. The count must stay at one however
    // many attempts failed.
    for (const auto& e : journal["events"])
        if (e.value("action", "") == "exit") ++failedExits;
    EXPECT_EQ(failedExits, 1) << journal.dump();
    ASSERT_EQ(call("POST", "/api/execution/connectors/simulator/connect", "{}").status, 200);
    // Five seconds on, the next attempt is due, and with the simulator back it can close the
    // position. No second stop request is sent: the first is remembered.
    clock_.advance(5000);
    service().tick();
    const auto done = run(holdingId);
    EXPECT_EQ(done["status"], "stopped");
    EXPECT_TRUE(done["position"].is_null());
    EXPECT_EQ(done["trades"].back()["exitReason"], "stopped");
}

TEST_F(LiveRunner, TheKillSwitchClosesThePositionOutsideTheRunWhichStops) {
    const auto started = start(crossingRules());
    const auto id = started["id"].get<std::string>();
    while (!run(id)["position"].is_object() && clock_.nowMs() < kStart + kDay) runUntil(clock_.nowMs() + kFive);
    ASSERT_TRUE(run(id)["position"].is_object());
    // This stops execution as a whole, not the run, so the position disappears without the run
    // having asked for it.
    ASSERT_EQ(call("POST", "/api/execution/stop", "{}").status, 200);
    // The run learns of it only when ticked, hence one more candle of ticks before looking.
    runUntil(clock_.nowMs() + kFive);
    const auto stopped = run(id);
    EXPECT_EQ(stopped["status"], "stopped");
    EXPECT_EQ(stopped["stop"]["kind"], "kill_switch");
    EXPECT_TRUE(stopped["position"].is_null());
    EXPECT_EQ(stopped["trades"].back()["exitReason"], "fermée hors du direct");
    // Events come newest first: the position closed outside is recorded just before the newest
    // event.
    EXPECT_EQ(stopped["events"][1]["kind"], "closed_outside");
}

TEST_F(LiveRunner, TheEngineRunsOnlyItsStoredLockedSystematicVersion) {
    auto r = crossingRules();
    const auto [id, fingerprint] = locked(r);
    const auto send = [&](const json& body) { return call("POST", "/api/live/strategies/start", body.dump()); };
    const json settings = {{"capital", "1000"}};
    // Another rules object sent along is never run: the stored one is.
    auto other = r;
    // Only the name differs, which is enough to tell from the answer which rules were taken.
    other["name"] = "Autre";
    auto ok = send({{"strategyId", id}, {"version", 1}, {"fingerprint", fingerprint}, {"strategy", other}, {"settings", settings}});
    ASSERT_EQ(ok.status, 200);
    EXPECT_EQ(ok.body["name"], "Croisement");
    EXPECT_EQ(ok.body["fingerprint"], fingerprint);
    // Conflicts with what is stored give 409, such as a fingerprint that does not match. Requests
    // that cannot be met as written give 422: a version that does not exist, a capital under 10,
    // an account other than the simulator.
    EXPECT_EQ(send({{"strategyId", id}, {"version", 1}, {"fingerprint", "0" + fingerprint.substr(1)}, {"settings", settings}}).status, 409);
    EXPECT_EQ(send({{"strategyId", id}, {"version", 2}, {"fingerprint", fingerprint}, {"settings", settings}}).status, 422);
    EXPECT_EQ(send({{"strategyId", id}, {"version", 1}, {"fingerprint", fingerprint}, {"settings", {{"capital", "9"}}}}).status, 422);
    EXPECT_EQ(send({{"strategyId", id}, {"version", 1}, {"fingerprint", fingerprint}, {"settings", {{"capital", "1000"}, {"account", "okx"}}}}).status, 422);
    // A valid request in every respect except the user: the strategy is unknown to Bob.
    EXPECT_EQ(call("POST", "/api/live/strategies/start",
                   json{{"strategyId", id}, {"version", 1}, {"fingerprint", fingerprint}, {"settings", settings}}.dump(), "bob").status, 404);
    // A draft.
    const auto draft = rules::createStrategy(*store_, kAlice, "Brouillon", clock_.nowMs());
    rules::saveVersion(*store_, kAlice, draft, r, "", false, clock_.nowMs());
    // The draft's own fingerprint is sent, so the refusal comes from the version not being locked
    // and not from a mismatch.
    const auto draftFingerprint = rules::readStrategy(*store_, kAlice, draft, 1)->shown->fingerprint;
    EXPECT_EQ(send({{"strategyId", draft}, {"version", 1}, {"fingerprint", draftFingerprint}, {"settings", settings}}).status, 409);
    // At most five at once.
    for (int i = 0; i < 4; ++i) ASSERT_EQ(send({{"strategyId", id}, {"version", 1}, {"fingerprint", fingerprint}, {"settings", settings}}).status, 200);
    const auto sixth = send({{"strategyId", id}, {"version", 1}, {"fingerprint", fingerprint}, {"settings", settings}});
    EXPECT_EQ(sixth.status, 409);
    const auto overview = call("GET", "/api/live/strategies").body;
    EXPECT_EQ(overview["maxRunning"], 5);
    EXPECT_EQ(overview["running"].size(), 5u);
}

TEST_F(LiveRunner, AClosedTradeBecomesAJournalDraftUnlessTheStrategyIsSwitchedOff) {
    // The journal's trade starter, then two runs: one strategy switched off in the setting.
    ASSERT_EQ(call("POST", "/api/journal/starters", json{{"starterIds", {"trade"}}}.dump()).status, 200);
    const auto on = start(crossingRules("Suivie"));
    const auto off = start(crossingRules("Hors journal"));
    // Set before the clock moves, so no trade of either run can have closed under the earlier
    // setting.
    ASSERT_EQ(call("PUT", "/api/journal/settings",
                   json{{"autoEntries", {{"templateId", nullptr}, {"disabledStrategies", {off["strategyId"]}}}}}.dump())
                  .status,
              200);
    runUntil(kStart + kDay / 2 + kDecisionDelayMs, kDecisionDelayMs);
    const auto trades = run(on["id"])["trades"].size();
    ASSERT_GT(trades, 0u);
    // The strategy that is switched off must have traded as well, or the missing drafts would
    // prove nothing.
    ASSERT_GT(run(off["id"])["trades"].size(), 0u);
    // Half a day has 144 five-minute closes, so the drafts of one run fit within the limit of 200
    // and the count below is not cut short.
    const auto listed = call("POST", "/api/journal/query", json{{"view", {{"kind", "chronological"}}}, {"limit", 200}, {"timeZone", "UTC"}}.dump());
    ASSERT_EQ(listed.status, 200) << listed.body;
    std::size_t drafts = 0;
    for (const auto& e : listed.body["entries"]) {
        EXPECT_EQ(e["source"], "tavro_auto");
        EXPECT_EQ(e["status"], "draft");
        // Every entry found must belong to the followed strategy; a single one from the other
        // fails here.
        EXPECT_EQ(e["links"]["strategy"]["strategyId"], on["strategyId"]);
        EXPECT_EQ(e["links"]["strategy"]["version"], 1);
        // The code filled the figures: side, entry, stop and exit give the R.
        EXPECT_TRUE(e["computed"]["r"].is_number()) << e.dump();
        ++drafts;
    }
    // One draft for each closed trade, no more and no fewer.
    EXPECT_EQ(drafts, trades);
}

TEST(LiveCapital, ReadsDecimalTextsFromTenToAMillion) {
    // Both bounds are inclusive: 10 and 1000000 pass, 9.99 and 1000000.01 do not. One decimal is
    // accepted and three are refused, as are spaces, exponents, signs and a JSON number in place
    // of a text.
    const std::vector<std::pair<json, std::optional<double>>> cases = {
        {"1000", 1000}, {"10", 10}, {"1000000", 1'000'000}, {"12.5", 12.5}, {"9.99", std::nullopt},
        {"1000000.01", std::nullopt}, {"1 000", std::nullopt}, {"1e3", std::nullopt}, {1000, std::nullopt},
        {"12.345", std::nullopt}, {"-20", std::nullopt}};
    for (const auto& [value, expected] : cases) EXPECT_EQ(readCapital(value), expected) << value;
}

}  // namespace
}  // namespace tavro::live

/*
 * Copies a simulated trader through the HTTP routes and the copy service, on a clock that the
 * tests move by hand. Before each test the fixture picks one wallet, connects the simulator and
 * sets the user's limits. A test then starts a copy, advances the clock and calls `tick`, and
 * compares the simulator's positions with the trades the universe gives for the same instant. The
 * tests cover a full day with a pause and a lost answer, a restart, and a stop by the user. The
 * last one checks CSV cells on their own, without the fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "execution/execution_area.h"
#include "market/market_directory.h"
#include "support/engine_fixture.h"
#include "traders/copylive/copylive_area.h"
#include "traders/copylive/copylive_csv.h"
#include "traders/copylive/copylive_service.h"
#include "traders/trader_universe.h"

namespace tavro::traders::copylive {
namespace {

using nlohmann::json;
using support::kAlice;

constexpr std::int64_t kStart = 1'797'811'200'000;  // 2026-12-21 00:00 UTC
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 3'600'000;

// The busiest wallet of a small universe over the replayed hours, trading main markets only, so
// the copy has something to do on every rule.
const WalletStyle& busiest(const TraderUniverse& u, std::int64_t from, std::int64_t to) {
    const WalletStyle* best = nullptr;
    std::size_t most = 0;
    for (int i = 0; i < u.size(); ++i) {
        const auto& w = u.style(i);
        // The tests exclude `coins[0]` and place an order on `coins[1]`, so three coins leave at
        // least two that may be copied.
        if (w.unreadable || w.isolated || w.coins.size() < 3) continue;
        bool main = true;
        // Each coin must be known to `findMarket`, because `expectWithinRules` dereferences its
        // result without a check.
        for (const auto& c : w.coins) main = main && c.find(':') == std::string::npos && market::findMarket(c);
        if (!main) continue;
        std::size_t n = 0;
        // A trade counts once for its opening and once for its close. One opened before `from` and
        // closed inside the window adds 1; one that does both after `from` and by `to` adds 2.
        for (const auto& t : u.trades(w, to)) n += (t.openMs > from) + (t.closeMs > from && t.closeMs <= to);
        // The strict comparison keeps the first wallet on a tie, so the choice follows the
        // universe's order.
        if (n > most) most = n, best = &w;
    }
    // Precondition: at least one wallet passes the filters with a fill counted, otherwise `best`
    // is still null.
    return *best;
}

class CopyLive : public support::EngineFixture {
  protected:
    // `options_` is filled in here because the base `SetUp` passes it on when it builds the areas.
    CopyLive() : EngineFixture(kStart), universe_(600) { options_.dataDir = dir_.path(); }
    // The order matters: `service()` takes the last owned object for the copy service, so
    // `copylive::install` has to stay last.
    void plugIn(app::Areas& areas) override {
        execution::install(areas);
        copylive::install(areas, universe_);
    }
    void SetUp() override {
        // Must run first: `call` needs the dispatcher that the base class builds.
        EngineFixture::SetUp();
        // The same 24 hours that the first test replays, so the wallet is chosen for its activity
        // in that span.
        wallet_ = &busiest(universe_, kStart, kStart + 24 * kHour);
        ASSERT_EQ(call("POST", "/api/execution/connectors/simulator/connect", "{}").status, 200);
        // `requireStopLoss` is what makes a copy without a protective stop blocked in the first
        // test. The order limit of 1,000,000 lies far above the 60 in `settings()`, so it is the
        // copy's own cap that cuts orders.
        ASSERT_EQ(call("PUT", "/api/execution/limits",
                       json{{"maxDailyLoss", "100000"}, {"maxOpenPositions", 20}, {"maxLeverage", 10},
                            {"maxOrderNotional", "1000000"}, {"maxOrdersPerMinute", 60},
                            {"requireStopLoss", true}, {"allowedMarkets", wallet_->coins}}
                           .dump())
                      .status,
                  200);
    }
    CopyLiveService& service() {
        // The cast goes through `void*` and is unchecked: with any other object at the back of
        // `owned`, this would read the wrong type.
        return *static_cast<CopyLiveService*>(const_cast<void*>(areas_->owned.back().get()));
    }
    // Values picked so that the rules come into play: `coins[0]` is excluded, orders are capped at
    // 60, and the 0.4 % stop is narrow enough to be hit, with a return after 20 minutes. The first
    // test expects events from each of these, so loosening one can make its counts drop to zero.
    json settings() const {
        return {{"capital", "1000"},        {"sizing", "proportional"},  {"exposureMultiplier", "1"},
                {"maxLeverage", nullptr},   {"protectiveStop", "percent"}, {"stopLossPct", "0.4"},
                {"autoStopPct", nullptr},   {"maxOpenPositions", nullptr}, {"maxOrderNotional", "60"},
                {"maxPriceGapBps", nullptr}, {"maxDelaySeconds", nullptr}, {"excludedMarkets", {wallet_->coins[0]}},
                {"takeOpenPositions", true}, {"returnAfterMinutes", 20}};
    }
    json copy(const std::string& id) { return call("GET", "/api/copy/live/" + id).body; }
    // The copy's ratio: the trader's account value at the start against the copy's capital.
    double ratioOf(const std::string& id) {
        // The 1000 repeats the capital in `settings()` and must change with it. A trader's account
        // of 50,000 at the start would give 0.02.
        const auto c = copy(id);
        return 1000.0 / c["figures"]["trader"]["sizingValueStart"].get<double>();
    }
    // The trader's positions now, from the universe.
    std::map<std::string, double> traderPositions() {
        // Signed sizes, netted per coin: a long of 3 and a short of 1 give 2. A trade is held from
        // `openMs` up to but not including `closeMs`, so one closing right now is already gone.
        std::map<std::string, double> out;
        for (const auto& t : universe_.trades(*wallet_, clock_.nowMs()))
            if (t.openMs <= clock_.nowMs() && t.closeMs > clock_.nowMs()) out[t.coin] += t.isLong ? t.size : -t.size;
        return out;
    }
    std::map<std::string, double> copyPositions() {
        std::map<std::string, double> out;
        for (const auto& p : call("GET", "/api/execution/connectors/simulator/account").body["positions"]) {
            // The account gives a quantity and a side; the sign is restored here so that the map
            // compares directly with `traderPositions`.
            const double q = std::stod(p["quantity"].get<std::string>());
            out[p["market"]] = p["side"] == "short" ? -q : q;
        }
        return out;
    }
    TraderUniverse universe_;
    const WalletStyle* wallet_ = nullptr;
};

// The copy never holds more than the trader's position × ratio, never against it, never an
// excluded market; while paused it never grows.
void expectWithinRules(const std::map<std::string, double>& trader, const std::map<std::string, double>& copy,
                       double ratio, const std::string& excluded, const std::map<std::string, double>* before) {
    for (const auto& [m, size] : copy) {
        EXPECT_NE(m, excluded);
        // A target of 0 means that the trader is out of this market. The sign check below then
        // fails for whatever the copy still lists there, even a size within the tolerance.
        const double target = trader.count(m) ? trader.at(m) * ratio : 0;
        // One unit of the market's size precision, allowed for rounding: 3 decimals give 0.001.
        const double step = std::pow(10.0, -market::findMarket(m)->sizeDecimals);
        EXPECT_LE(std::abs(size), std::abs(target) + step) << m;
        EXPECT_TRUE(target == 0 ? false : (size > 0) == (target > 0)) << m << " " << size << " vs " << target;
        if (before) {
            // Half a step absorbs floating-point noise while growth by a whole step still fails. A
            // market missing from `before` counts as 0, so a position opened during the pause
            // fails too.
            EXPECT_LE(std::abs(size), std::abs(before->count(m) ? before->at(m) : 0) + step / 2) << m;
        }
    }
}

TEST_F(CopyLive, ReplaysATradersDayWithinItsRules) {
    // Without a stop, the user's safeguards would refuse every order: the check blocks.
    auto noStop = settings();
    noStop["protectiveStop"] = "none";
    const auto pre = call("POST", "/api/copy/live/preflight", json{{"address", wallet_->address}, {"settings", noStop}}.dump());
    ASSERT_EQ(pre.status, 200) << pre.body;
    ASSERT_FALSE(pre.body["findings"].empty());
    EXPECT_EQ(pre.body["findings"][0]["level"], "block");
    EXPECT_EQ(call("POST", "/api/copy/live/start", json{{"address", wallet_->address}, {"settings", noStop}}.dump()).status, 409);

    const auto started = call("POST", "/api/copy/live/start", json{{"address", wallet_->address}, {"settings", settings()}}.dump());
    ASSERT_EQ(started.status, 200) << started.body;
    const std::string id = started.body["id"];
    EXPECT_EQ(started.body["status"], "running");
    EXPECT_EQ(started.body["events"].back()["kind"], "start");
    const auto overview = call("GET", "/api/copy/live").body;
    EXPECT_EQ(overview["active"]["id"], id);
    EXPECT_EQ(overview["simulator"]["reservedBy"].is_string(), true);
    EXPECT_EQ(overview["simulator"]["connected"], true);
    // Test orders wait while the copy holds the account.
    EXPECT_EQ(call("POST", "/api/execution/orders", json{{"connector", "simulator"}, {"market", wallet_->coins[1]},
                                                          {"side", "long"}, {"quantity", "0.001"}, {"leverage", 1},
                                                          {"orderType", "market"}}.dump()).status, 409);

    const auto ratioNow = [&] { return ratioOf(id); };

    // A day in steps of five minutes: eight hours live, a pause of six, live again; an order's
    // answer lost on the way.
    constexpr std::int64_t kStep = 5 * kMinute;
    bool lost = false;
    for (int minute = 5; minute <= 24 * 60; minute += 5) {
        // Requests in this loop go out before the clock advances: the pause is made at 7 h 55 and
        // the first tick under it comes at 8 h.
        if (minute == 8 * 60) {
            ASSERT_EQ(call("POST", "/api/copy/live/" + id + "/pause", "{}").status, 200);
        }
        if (minute == 14 * 60) {
            ASSERT_EQ(call("POST", "/api/copy/live/" + id + "/resume", "{}").status, 200);
        }
        if (minute == 15 * 60 && !lost) {
            // Armed only once; the count of unknown orders after the loop has to be exactly one.
            ASSERT_EQ(call("PUT", "/api/execution/connectors/simulator/faults", json{{"loseNextResponse", true}}.dump()).status, 200);
            lost = true;
        }
        // Taken after a pause or resume and before the tick, so a difference comes from this step
        // alone.
        const auto before = copyPositions();
        clock_.advance(kStep);
        // Nothing moves the clock between the tick and the comparison, so both sides are read at
        // the same instant.
        service().tick();
        expectWithinRules(traderPositions(), copyPositions(), ratioNow(), wallet_->coins[0],
                          minute > 8 * 60 && minute <= 14 * 60 ? &before : nullptr);
    }

    // The start and a day of five-minute steps: 289 curve points, under the answer's bound, all sent.
    EXPECT_EQ(copy(id)["curve"].size(), 24u * 12u + 1u);
    // The limit is meant to take in the whole list at once; its size is the reference for the
    // page-by-page reading below.
    auto all = service().events(kAlice, id, 100000, std::nullopt)["events"];
    // `operator[]` creates missing keys at 0, so a kind that never occurred fails its expectation
    // instead of throwing.
    std::map<std::string, int> kinds, skips, cuts, statuses;
    for (const auto& e : all) {
        ++kinds[e["kind"]];
        if (e.contains("skip")) ++skips[e["skip"]["code"]];
        for (const auto& o : e["orders"]) {
            ++statuses[o["status"]];
            if (o.contains("cut")) ++cuts[o["cut"]];
        }
    }
    EXPECT_GT(kinds["trader"], 10);
    EXPECT_GT(kinds["closed_outside"], 0) << "a 0.4 % stop is touched on a day";
    EXPECT_GT(kinds["return"], 0) << "a market closed by the stop comes back after its pause";
    EXPECT_GT(skips["excluded"], 0);
    EXPECT_GT(skips["paused"], 0);
    EXPECT_GT(cuts["max_order"], 0);
    EXPECT_GT(statuses["confirmed"], 0);
    // The lost answer is never sent again: one unknown order, then the account's reconcile.
    EXPECT_EQ(statuses["unknown"], 1);

    // Events come back page by page by seq, without gaps nor doubles.
    std::set<std::int64_t> seen;
    // Empty for the first page, then the `next` of the page just read. `insert` reports a seq
    // already seen, which catches overlapping pages.
    std::optional<std::int64_t> before;
    for (;;) {
        const auto page = call("GET", "/api/copy/live/" + id + "/events?limit=50" +
                                          (before ? "&before=" + std::to_string(*before) : std::string()))
                              .body;
        for (const auto& e : page["events"]) EXPECT_TRUE(seen.insert(e["seq"].get<std::int64_t>()).second);
        if (page["next"].is_null()) break;
        before = page["next"].get<std::int64_t>();
    }
    // With no doubles, an equal count means that the pages lost no event. The set is sorted, so
    // its first element is the lowest seq.
    EXPECT_EQ(seen.size(), all.size());
    EXPECT_EQ(*seen.begin(), 1);

    // The kill switch closes the account: the copy records its positions closed outside and stops.
    int held = 0;
    // Read before the kill switch, while the positions are still listed. Only entries with a
    // `copy` part are held by the copy.
    const auto last = copy(id);
    for (const auto& p : last["positions"]) held += p.contains("copy");
    ASSERT_EQ(call("POST", "/api/execution/stop", "{}").status, 200);
    // The extra minute gives this tick a timestamp of its own. The count below uses it to leave
    // out positions closed outside earlier in the day by their stops.
    clock_.advance(kMinute);
    service().tick();
    const auto killed = copy(id);
    EXPECT_EQ(killed["status"], "stopped");
    EXPECT_EQ(killed["stop"]["kind"], "kill_switch");
    int outside = 0;
    for (const auto& e : killed["events"]) outside += e["kind"] == "closed_outside" && e["atMs"] == clock_.nowMs();
    EXPECT_EQ(outside, held);
    // Keeps the equality above from passing as 0 = 0.
    EXPECT_GT(held, 0);
    EXPECT_TRUE(call("GET", "/api/copy/live").body["simulator"]["reservedBy"].is_null());
    // The unknown order was settled by reading the account, at the step after it at the latest.
    bool reconciled = false;
    const auto journal = call("GET", "/api/execution/journal?limit=500");
    for (const auto& j : journal.body["events"]) reconciled = reconciled || j["event"] == "order_reconciled";
    EXPECT_TRUE(reconciled);
}

TEST_F(CopyLive, ARestartResumesWithinItsWindowElseStops) {
    const auto started = call("POST", "/api/copy/live/start", json{{"address", wallet_->address}, {"settings", settings()}}.dump());
    ASSERT_EQ(started.status, 200) << started.body;
    const std::string id = started.body["id"];
    // Half an hour of normal running, one tick a minute, so that there is a state to resume.
    for (int i = 0; i < 30; ++i) clock_.advance(kMinute), service().tick();

    // The engine is back 40 minutes later: a new service over the same store resumes the copy.
    clock_.advance(40 * kMinute);
    // The fixture's own service still exists but is not ticked again, so from here only the new
    // one acts on the shared store and account.
    CopyLiveService restarted(*store_, clock_, *areas_->execution, universe_);
    restarted.resumeAll();
    auto after = restarted.read(kAlice, id);
    EXPECT_EQ(after["status"], "running");
    int resyncs = 0, missed = 0;
    // Keeps the largest `missedFills` among the resync events, taking 0 where the field is absent;
    // the copy's own counter must equal it.
    for (const auto& e : after["events"])
        if (e["kind"] == "resync") ++resyncs, missed = std::max(missed, e.value("missedFills", 0));
    EXPECT_GT(resyncs, 0);
    EXPECT_EQ(after["counts"]["missedFills"], missed);
    // No `before` is passed: the copy is running again and may grow.
    expectWithinRules(traderPositions(), copyPositions(), ratioOf(id), wallet_->coins[0], nullptr);

    // Two hours later: too long, the copy stops and closes its positions.
    clock_.advance(2 * kHour);
    // A third service over the same store, after two hours without a tick. The 40 minutes above
    // resume and these two hours stop; the exact limit between them is not pinned here.
    CopyLiveService late(*store_, clock_, *areas_->execution, universe_);
    late.resumeAll();
    const auto stopped = late.read(kAlice, id);
    EXPECT_EQ(stopped["status"], "stopped");
    EXPECT_EQ(stopped["stop"]["kind"], "engine_stopped");
    EXPECT_TRUE(copyPositions().empty());
}

TEST_F(CopyLive, StopsAtTheUsersRequestClosingItsPositions) {
    // The simulator plugs in at launch.
    ASSERT_EQ(call("POST", "/api/execution/connectors/simulator/disconnect", "{}").status, 200);
    const auto started = call("POST", "/api/copy/live/start", json{{"address", wallet_->address}, {"settings", settings()}}.dump());
    ASSERT_EQ(started.status, 200);
    const std::string id = started.body["id"];
    EXPECT_EQ(call("GET", "/api/copy/live").body["simulator"]["connected"], true);
    for (int i = 0; i < 20; ++i) clock_.advance(kMinute), service().tick();
    // A stop must say what happens to the positions: the empty body is refused, and the copy stays
    // active for the valid request that follows.
    EXPECT_EQ(call("POST", "/api/copy/live/" + id + "/stop", "{}").status, 422);
    const auto stopped = call("POST", "/api/copy/live/" + id + "/stop", json{{"closePositions", true}}.dump());
    ASSERT_EQ(stopped.status, 200);
    EXPECT_EQ(stopped.body["stop"]["kind"], "user");
    EXPECT_TRUE(copyPositions().empty());
    // Uses `send` because the body is CSV, which `call` would try to parse as JSON, and because
    // the headers are needed.
    const auto csv = send("GET", "/api/copy/live/" + id + "/journal.csv", "", {});
    EXPECT_NE(header(csv, "Content-Disposition").find("copie-journal-" + id + ".csv"), std::string::npos);
    EXPECT_NE(csv.body.find("seq;heure (UTC)"), std::string::npos);
}

TEST(CopyLiveCsv, CellsAreSpreadsheetSafe) {
    // Text starting with `=`, `@` or `-` gets a leading apostrophe, so that a spreadsheet shows it
    // instead of running it as a formula. "-0.25" is a number, so it keeps its minus and only
    // takes a decimal comma. Cells with a quote or the `;` separator are quoted, with inner quotes
    // doubled, and null gives an empty cell.
    const std::vector<std::pair<json, std::string>> cases{
        {json("=HYPERLINK(\"x\")"), "\"'=HYPERLINK(\"\"x\"\")\""},
        {json("-0.25"), "-0,25"},
        {json("-cmd"), "'-cmd"},
        {json("@SUM"), "'@SUM"},
        {json(1.5), "1,5"},
        {json("a;b"), "\"a;b\""},
        {json(nullptr), ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(csvCell(in), out) << in;
}

}  // namespace
}  // namespace tavro::traders::copylive
